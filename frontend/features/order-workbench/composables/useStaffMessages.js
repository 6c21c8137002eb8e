// The order staff's welcome message and offline reply: which one is being edited, and the
// save that sends the profile's version. Success takes the answered profile (or reloads
// it); a failure says why and reloads the profile so that a retry sends the fresh version.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { STAFF_MESSAGES } from '../welcomeDialog.js'

/**
 * repository: changeWelcomeMessage, changeOfflineReply; notify: toast; profile: a ref of
 * the staff profile; setProfile(profile); reloadProfile().
 */
export function useStaffMessages({ repository, notify, profile, setProfile, reloadProfile }) {
  const editing = ref('')
  const saving = ref(false)

  const dialog = computed(() => {
    const shape = STAFF_MESSAGES[editing.value]
    const current = profile.value
    if (!shape || !current) return null
    const { fields } = shape
    return {
      title: shape.title,
      noun: shape.noun,
      subtitle: shape.subtitle,
      hint: shape.hint,
      mode: current[fields.mode],
      message: current[fields.message],
      platformMessage: current[fields.platform],
    }
  })

  const edit = (which) => {
    if (!saving.value && STAFF_MESSAGES[which]) editing.value = which
  }
  const close = () => {
    if (!saving.value) editing.value = ''
  }

  async function save({ mode, message }) {
    const which = editing.value
    const current = profile.value
    if (!STAFF_MESSAGES[which] || !current || saving.value) return
    const shape = STAFF_MESSAGES[which]
    const send = which === 'welcome' ? repository.changeWelcomeMessage : repository.changeOfflineReply
    saving.value = true
    try {
      const answered = await send({ mode, message, version: current.version })
      if (answered) setProfile(answered)
      else await reloadProfile()
      notify.success(shape.saved)
      editing.value = ''
    } catch (failure) {
      if (!failure?.forbidden) {
        notify.error(errorMessage(failure, shape.failed))
        // Still saving until the fresh profile is in, so a retry cannot send the stale version.
        await Promise.resolve(reloadProfile()).catch(() => {})
      }
    } finally {
      saving.value = false
    }
  }

  return { editing, saving, dialog, edit, close, save }
}
