// Hears "zq:user-profile-updated" as a window event and, inside the shell, from the
// other windows; `onUser` gets the detail's user record when it has one.
import { onBeforeUnmount, onMounted } from 'vue'
import { USER_PROFILE_UPDATED_EVENT, listenBroadcast } from '../../../app/events.js'

export function useUserProfileUpdates(onUser) {
  let stop = null
  onMounted(() => {
    stop = listenBroadcast(USER_PROFILE_UPDATED_EVENT, (detail) => {
      const user = detail?.userInfo
      if (user && typeof user === 'object') onUser(user)
    })
  })
  onBeforeUnmount(() => stop?.())
}
