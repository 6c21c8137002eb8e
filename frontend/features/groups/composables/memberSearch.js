// The member dialogs' search: the chat service's member search, its results kept when
// `accept` takes them; with the service's search off (or failing without results) the
// dialog filters the members it loaded and shows the reason.
const SEARCH_COUNT = 100

export async function searchGroupMembers(chat, groupId, keyword, accept = () => true) {
  const word = String(keyword ?? '').trim()
  if (!word) return { local: false, reason: '', list: [] }
  const answer = await chat.searchCloudGroupMembers(groupId, word, SEARCH_COUNT, '')
  if (!answer?.cloudEnabled || (answer.unavailableReason && !answer.list?.length))
    return { local: true, reason: answer?.unavailableReason || '成员搜索失败', list: [] }
  return { local: false, reason: '', list: answer.list.filter((member) => accept(member, word)) }
}

// Whether a member's shown names (remark, name card, nick) contain the keyword.
export function nameMatches(member, word, remark = '') {
  const lower = String(word ?? '')
    .trim()
    .toLowerCase()
  return (
    !!lower &&
    [remark, member.nameCard, member.nick].some((name) =>
      String(name ?? '')
        .toLowerCase()
        .includes(lower),
    )
  )
}
