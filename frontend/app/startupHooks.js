/*
 * What the root view asks of the sign-in and server-line layers at start-up.
 * Those layers install their own operations with `configureStartupHooks`; until
 * then the main window goes to the sign-in view and popups probe nothing.
 */

const defaults = Object.freeze({
  // The main window's first-run step before the gate; resolves once the page may go on.
  ensurePrivacyConsent: async () => {},
  // (setHint, askRetry) -> "login" | "home"
  runStartupGate: async () => 'login',
  // Loads what the sign-in view needs before it shows (registration configuration,
  // captcha) and resolves to the sign-in view's properties.
  prepareLoginView: async () => ({}),
  // The root's confirmation: ({ title, message, confirmText }) -> whether the user confirmed.
  confirm: async () => false,
  // A popup's one server-line probe; its errors are ignored.
  probeLinesForPopup: async () => {},
})

const hooks = { ...defaults }

export function configureStartupHooks(overrides = {}) {
  for (const [name, fn] of Object.entries(overrides)) {
    if (!(name in defaults)) throw new Error(`unknown start-up hook: ${name}`)
    if (typeof fn !== 'function') throw new TypeError(`start-up hook ${name} must be a function`)
    hooks[name] = fn
  }
}

export const startupHooks = hooks
