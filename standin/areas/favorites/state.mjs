// The message favourites of every account, newest first. Ids come from one counter that
// only grows, so an id once given never names another favourite after a delete.
export const MEDIA_TYPES = new Set([3, 4, 5, 6])
export const COPY_FAILED_REASON = '源文件已失效，转存失败'

export function createFavoritesStore({ now }) {
  let byAccount
  let lastId
  let copyFails
  function clear() {
    byAccount = new Map() // account id -> favourites, newest first
    lastId = 0
    copyFails = false
  }
  clear()

  const listOf = (accountId) => {
    if (!byAccount.has(accountId)) byAccount.set(accountId, [])
    return byAccount.get(accountId)
  }

  // A medium is copied to our own storage when it is kept: "1" done (its copy's address
  // set), "2" failed with the reason.
  function copied(body) {
    if (!MEDIA_TYPES.has(body.elemType)) return {}
    if (copyFails) return { transferStatus: '2', transferFailReason: COPY_FAILED_REASON, mediaUrl: '', coverUrl: '' }
    return { transferStatus: '1', transferFailReason: '', mediaUrl: body.originMediaUrl ?? '', coverUrl: body.originCoverUrl ?? '' }
  }

  return {
    clear,
    listOf,
    add(accountId, body) {
      const list = listOf(accountId)
      const same = list.find((entry) => entry.conversationId === body.conversationId && entry.msgKey === body.msgKey)
      if (same) return { duplicated: true, id: same.id }
      lastId += 1
      list.unshift({ id: String(lastId), ...body, title: body.summary, ...copied(body), createTime: Math.floor(now() / 1000) })
      return { duplicated: false, id: String(lastId) }
    },
    remove(accountId, id) {
      const list = listOf(accountId)
      const at = list.findIndex((entry) => entry.id === id)
      if (at < 0) return false
      list.splice(at, 1)
      return true
    },
    counts(accountId) {
      const list = listOf(accountId)
      const of = (type) => list.filter((entry) => entry.elemType === type).length
      return { total: list.length, text: of(1), image: of(3), video: of(5), file: of(6) }
    },
    get copyFails() {
      return copyFails
    },
    setCopyFails(value) {
      copyFails = value === true
    },
  }
}
