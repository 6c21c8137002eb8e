// The community's unread interaction total for the run (the "社区互动" entry and the side
// badge): read when the workspace shows, on every change of section and after the pane
// marked notices read. Failures keep the old value.
import { readonly, ref } from 'vue'
import { communityRepository } from '../community/index.js'

/** deps (optional): repository (the community repository's noticeUnreadTotal). */
export function createCommunityNoticeStore(deps = {}) {
  const repository = deps.repository ?? communityRepository
  const unreadTotal = ref(0)
  let generation = 0

  async function refreshCommunityUnread() {
    const mine = generation
    try {
      const total = await repository.noticeUnreadTotal()
      if (mine === generation) unreadTotal.value = Number.isInteger(total) && total > 0 ? total : 0
    } catch {
      // the old value stays
    }
  }

  function reset() {
    generation += 1
    unreadTotal.value = 0
  }

  return { unreadTotal: readonly(unreadTotal), refreshCommunityUnread, reset }
}

export const communityNoticeStore = createCommunityNoticeStore()
