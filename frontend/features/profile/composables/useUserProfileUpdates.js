// Hears "zq:user-profile-updated" as a window event and, inside the shell, from the
// other windows; `onUser` gets the detail's user record when it has one.
import { onBeforeUnmount, onMounted } from 'vue'
import { isDesktopShell, listen } from '../../../app/bridge/index.js'
import { USER_PROFILE_UPDATED_EVENT } from '../../../app/events.js'

export function useUserProfileUpdates(onUser) {
  const take = (detail) => {
    const user = detail?.userInfo
    if (user && typeof user === 'object') onUser(user)
  }
  const onWindowEvent = (event) => take(event.detail)
  let unlisten = null
  let stopped = false
  onMounted(() => {
    window.addEventListener(USER_PROFILE_UPDATED_EVENT, onWindowEvent)
    if (!isDesktopShell()) return
    listen(USER_PROFILE_UPDATED_EVENT, (event) => take(event?.payload))
      .then((stop) => (stopped ? stop() : (unlisten = stop)))
      .catch(() => {})
  })
  onBeforeUnmount(() => {
    stopped = true
    window.removeEventListener(USER_PROFILE_UPDATED_EVENT, onWindowEvent)
    unlisten?.()
  })
}
