// The instance profile this copy of the client runs in, as the shell reports it: asked
// once per page, concurrent callers share the one request. Automatic sign-in belongs
// to the default profile only.
import { getAppInstanceProfile as askShell } from '../../app/shell.js'

const UNKNOWN = Object.freeze({ id: 'unknown', isDefault: false })

let pending = null

function profileOf(answer) {
  const id = typeof answer?.id === 'string' || typeof answer?.id === 'number' ? String(answer.id).trim() : ''
  return Object.freeze({ id: id || 'default', isDefault: answer?.isDefault !== false })
}

export function getAppInstanceProfile() {
  pending ??= Promise.resolve()
    .then(askShell)
    .then(profileOf, () => UNKNOWN)
  return pending
}

export const isDefaultAppInstance = async () => (await getAppInstanceProfile()).isDefault

// Tests start each case from an unasked profile.
export function forgetAppInstanceProfile() {
  pending = null
}
