// The conversation view's marketplace calls: the forbidden-word list and the group
// records behind chat groups (number, full notice, name sync, name-card clear).
import { ApiPath } from '../../api/apiPath.js'
import { decodeData, strings, text, toApiError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'
import { http } from '../../api/http.js'

const FALLBACKS = Object.freeze({
  forbiddenWords: '获取敏感词失败',
  groupResolve: '获取群号失败',
  groupDetail: '获取群资料失败',
  groupProfile: '同步群资料失败',
  nameCardClear: '群昵称保存失败',
})

export function decodeForbiddenWords(data) {
  const body = isPlainObject(data) ? data : {}
  return {
    version: text(body.version),
    changed: body.changed === true,
    words: strings(body.words)
      .map((word) => word.trim())
      .filter(Boolean),
    tip: text(body.tip),
  }
}

export function createChatViewRepository(api) {
  const call = async (fallback, run) => {
    try {
      return decodeData((await run()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  return Object.freeze({
    async forbiddenWords(version = '') {
      const params = version ? { version } : {}
      return decodeForbiddenWords(await call(FALLBACKS.forbiddenWords, () => api.get(ApiPath.imForbiddenWords, { params })))
    },
    // The group's number, '' when the server has none.
    async groupNumber(imGroupId) {
      const data = await call(FALLBACKS.groupResolve, () => api.get(ApiPath.appGroupResolveByImGroupId, { params: { imGroupId } }))
      return isPlainObject(data) ? text(data.groupNo) : ''
    },
    async groupNotice(imGroupId) {
      const data = await call(FALLBACKS.groupDetail, () => api.get(ApiPath.appGroupDetail, { params: { imGroupId } }))
      return isPlainObject(data) ? text(data.notification) : ''
    },
    async syncGroupName(imGroupId, groupName) {
      await call(FALLBACKS.groupProfile, () => api.put(ApiPath.appGroupProfileSync, { imGroupId, groupName }))
    },
    async clearNameCard(imGroupId) {
      await call(FALLBACKS.nameCardClear, () => api.post(ApiPath.appGroupNameCardClear, { imGroupId }))
    },
  })
}

export const chatViewRepository = createChatViewRepository(http)
