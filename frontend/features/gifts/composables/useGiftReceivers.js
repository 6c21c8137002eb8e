// The group member picker's list: pages of 100 members until the list is finished, a
// page is empty, 2000 members are collected or the offset stops moving; the user's own
// id and blank ids left out. Only the latest load counts.
import { computed, reactive } from 'vue'
import { imService } from '../../../session/chat/imService.js'
import { text } from '../../../api/envelope.js'
import { useRecord } from '../../../shared/composables/useRecord.js'

export const MEMBER_PAGE_SIZE = 100
export const MAX_MEMBERS = 2000

// One page { members, nextOffset, finished } from the chat client.
export async function fetchMemberPage(groupId, offset, chat = imService) {
  const tim = chat.getTimInstance()
  if (typeof tim?.getGroupMemberList !== 'function') throw new Error('群成员加载失败')
  const reply = await tim.getGroupMemberList({ groupID: groupId, count: MEMBER_PAGE_SIZE, offset })
  const data = reply?.data ?? {}
  const nextOffset = Number(data.offset) || 0
  return { members: Array.isArray(data.memberList) ? data.memberList : [], nextOffset, finished: data.isCompleted === true || nextOffset === 0 }
}

export async function loadGiftReceivers(groupId, selfImUserId, fetchPage = fetchMemberPage) {
  const byId = new Map()
  let offset = 0
  for (;;) {
    const page = await fetchPage(groupId, offset)
    for (const member of page.members) {
      const imUserId = text(member?.userID)
      if (!imUserId || imUserId === selfImUserId) continue
      byId.delete(imUserId)
      byId.set(imUserId, { imUserId, displayName: text(member.nameCard) || text(member.nick) || imUserId, avatar: text(member.avatar) })
    }
    if (page.finished || page.members.length === 0 || byId.size >= MAX_MEMBERS || page.nextOffset === offset) break
    offset = page.nextOffset
  }
  return [...byId.values()]
}

export function createReceiverPicker({ fetchPage = fetchMemberPage } = {}) {
  const members = useRecord((groupId, selfImUserId) => loadGiftReceivers(groupId, selfImUserId, fetchPage), { initial: [] })
  const state = reactive({
    members: members.data,
    loading: members.loading,
    error: computed(() => text(members.failure.value?.message)),
    query: '',
    active: 0,
  })

  const filtered = computed(() => {
    const query = state.query.trim().toLowerCase()
    if (!query) return state.members
    return state.members.filter((member) => member.displayName.toLowerCase().includes(query) || member.imUserId.toLowerCase().includes(query))
  })

  const load = (groupId, selfImUserId) => members.load(groupId, selfImUserId)

  function setQuery(query) {
    state.query = query
    state.active = 0
  }

  function move(step) {
    const count = filtered.value.length
    if (count === 0) return
    state.active = (state.active + step + count) % count
  }

  const activeMember = () => filtered.value[state.active] ?? null

  return { state, filtered, load, setQuery, move, activeMember, cancel: members.drop }
}
