// The market's wallet chip: what it shows for the wallet status and which first action
// each of its buttons asks the wallet for, and its state, which follows the wallet.
import { computed, ref, shallowRef } from 'vue'
import { formatBeanCents, parseCents } from '../../../shared/format/money.js'

export const WalletChipAction = Object.freeze({ recharge: 'recharge', withdraw: 'withdraw', none: null })

/**
 * status: the wallet status ({ enabled, state }) or null
 * balance: the user's bean balance as decimal text; incomeVisible: the income account shows
 * Answers { opened, value, actions: [{ label, action }] }.
 */
export function walletChip(status, balance, incomeVisible) {
  if (status && status.enabled && status.state === 'active') {
    const cents = parseCents(String(balance ?? ''))
    const actions = [{ label: '充值', action: WalletChipAction.recharge }]
    if (incomeVisible) actions.push({ label: '提现', action: WalletChipAction.withdraw })
    return { opened: true, value: cents === null ? '—' : formatBeanCents(cents), actions }
  }
  const state = status?.state
  if (state === 'notOpened') return { opened: false, value: '未开通', actions: [{ label: '去开通', action: WalletChipAction.none }] }
  if (state === 'pendingSetup') return { opened: false, value: '开通中', actions: [{ label: '继续开通', action: WalletChipAction.none }] }
  if (state === 'reviewing') return { opened: false, value: '实名审核中', actions: [{ label: '查看', action: WalletChipAction.none }] }
  return { opened: false, value: '—', actions: [{ label: '查看', action: WalletChipAction.none }] }
}

/**
 * The chip's state. The market stays alive while hidden, so it loads when the chip mounts,
 * each time the market shows again, and whenever the user record is announced (the wallet
 * opened or verified, a payment, a recharge); only the newest load applies, and a failed one
 * keeps what was shown.
 * deps: loadFeatures() -> { walletEnabled }, loadStatus() -> { enabled, state },
 * loadIncome() -> { visible }, balance() -> the cached record's balance text (an announced
 * record is cached before it is announced).
 */
export function createWalletChipState({ loadFeatures, loadStatus, loadIncome, balance }) {
  const enabled = ref(false)
  const status = shallowRef(null)
  const incomeVisible = ref(false)
  const beans = ref(balance())
  let generation = 0

  async function load() {
    const mine = ++generation
    const on = await loadFeatures().then(
      (features) => features?.walletEnabled === true,
      () => false,
    )
    if (mine !== generation) return
    enabled.value = on
    if (!on) return
    try {
      const next = await loadStatus()
      const visible = next?.enabled && next.state === 'active' ? (await loadIncome()).visible === true : false
      if (mine !== generation) return
      status.value = next
      incomeVisible.value = visible
    } catch {
      // The chip keeps what it showed ("—" before any status) and still opens the wallet.
    }
    if (mine === generation) beans.value = balance()
  }

  const chip = computed(() => walletChip(status.value, beans.value, incomeVisible.value))
  return { enabled, chip, load }
}
