// The community's state of one run: the unread counts and the game filter every feed view
// shares. Signing out resets it.
import { reactive } from 'vue'

export const communityStore = reactive({
  unreadMomentsUserCount: 0,
  newFeedPostCount: 0,
  gameFilter: '',
})

export function resetCommunityStore() {
  communityStore.unreadMomentsUserCount = 0
  communityStore.newFeedPostCount = 0
  communityStore.gameFilter = ''
}
