// The market's wallet chip: what it shows for the wallet status and which first action
// each of its buttons asks the wallet for.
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
