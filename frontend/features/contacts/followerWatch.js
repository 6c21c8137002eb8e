// While the workspace shows: the new-follower lists follow the signed-in chat account,
// its followers as loaded and as the chat service reports them, and the contacts refresh
// requests of any view.
import { CONTACT_REFRESH_REQUESTED_EVENT, contactRefreshRequest } from '../../app/events.js'
import { imService } from '../../session/chat/imService.js'
import { conversationsRepository, listRelations } from '../conversations/index.js'
import { newFollowers } from './stores/newFollowers.js'

export function startFollowerWatch({ chat = imService, repository = conversationsRepository, followers = newFollowers, relations = listRelations } = {}) {
  let stopped = false
  let generation = 0
  const timers = new Set()
  followers.bind(chat.getLoginUserId?.() ?? '')

  async function reloadFollowers() {
    const mine = ++generation
    try {
      const rows = await repository.listAll('followers')
      if (!stopped && mine === generation) followers.applyFollowers(rows.map((row) => row.imUserId))
    } catch {
      // the lists keep what they had
    }
  }
  reloadFollowers()

  const stopChat = chat.on('followListUpdated', (change) => {
    if (change?.kind === 'followers') followers.applyChange(change)
  })
  const onRefresh = (event) => {
    const { scopes, delay } = contactRefreshRequest(event.detail)
    if (scopes.length && !scopes.includes('friends')) return
    const timer = setTimeout(() => {
      timers.delete(timer)
      reloadFollowers()
      relations.loadFriends()
    }, delay)
    timers.add(timer)
  }
  window.addEventListener(CONTACT_REFRESH_REQUESTED_EVENT, onRefresh)
  return () => {
    stopped = true
    stopChat()
    window.removeEventListener(CONTACT_REFRESH_REQUESTED_EVENT, onRefresh)
    for (const timer of timers) clearTimeout(timer)
    followers.bind('')
  }
}
