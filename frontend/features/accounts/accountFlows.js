/*
 * The root's account flows, run behind the splash while the workspace is not rendered:
 * the switch to a stored account, the addition of another account (the active one is
 * put aside and the sign-in view offers to cancel), and the cancellation, which
 * switches back to the account put aside.
 */
import { StorageKeys } from '../../app/storage.js'

export const FLOW_MIN_MS = 300
export const FlowTexts = Object.freeze({
  switching: '正在切换账号...',
  returning: '正在返回当前账号...',
  switched: '账号切换成功',
  added: '账号添加成功',
})

/**
 * root      the root view's controls: view, switching, showSplash(hint), finishToView(view,
 *           startedAt, minimumMs), showLoginView(minimumMs), setSwitching(on), setViewProps(view, props)
 * deps      { storage, switchToStoredAccount(target, previous?), prepareAdditionalLogin(),
 *             clearDesktopAttention(), toast, now() }
 */
export function createAccountFlows(root, deps) {
  let addingFrom = ''
  const now = deps.now ?? Date.now

  function setAdding(id) {
    addingFrom = id
    root.setViewProps('login', id ? { addAccount: true } : undefined)
  }

  async function leaveWorkspace(hint) {
    root.setSwitching(true)
    if (hint) root.showSplash(hint)
    await Promise.resolve()
      .then(deps.clearDesktopAttention)
      .catch(() => {})
  }

  async function switchAccount(targetId) {
    if (root.switching) return
    const startedAt = now()
    try {
      await leaveWorkspace(FlowTexts.switching)
      const result = await deps.switchToStoredAccount(targetId)
      if (result.status === 'login') {
        deps.toast.error(result.message)
        await root.showLoginView(FLOW_MIN_MS)
        return
      }
      if (result.status === 'switched') deps.toast.success(FlowTexts.switched)
      else deps.toast.error(result.message)
      await root.finishToView('home', startedAt, FLOW_MIN_MS)
    } finally {
      root.setSwitching(false)
    }
  }

  async function addAccount() {
    if (root.switching) return
    try {
      await leaveWorkspace('')
      const from = String(deps.storage.get(StorageKeys.activeUserId) ?? '').trim()
      await deps.prepareAdditionalLogin()
      setAdding(from)
      await root.showLoginView(FLOW_MIN_MS)
    } finally {
      root.setSwitching(false)
    }
  }

  async function cancelAddAccount() {
    const id = addingFrom
    if (!id || root.switching) return
    setAdding('')
    const startedAt = now()
    try {
      await leaveWorkspace(FlowTexts.returning)
      const result = await deps.switchToStoredAccount(id, '')
      if (result.status !== 'switched') {
        deps.toast.error(result.message)
        await root.showLoginView(FLOW_MIN_MS)
        return
      }
      await root.finishToView('home', startedAt, FLOW_MIN_MS)
    } finally {
      root.setSwitching(false)
    }
  }

  // Runs before the root's own sign-in success step.
  function onSignedIn() {
    if (!addingFrom || root.view !== 'login') return
    setAdding('')
    deps.toast.success(FlowTexts.added)
  }

  return { switchAccount, addAccount, cancelAddAccount, onSignedIn, addingFrom: () => addingFrom }
}
