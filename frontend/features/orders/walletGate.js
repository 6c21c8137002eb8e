import { loadWalletStatus } from '../../session/walletStatus.js'
// Paying an order asks for the fund password; a buyer who never set one (a wallet not
// opened yet) is offered the wallet instead of a prompt nobody can answer. The order
// stays unpaid and payable from "我买的服务".

export const NO_FUND_PASSWORD_QUESTION = Object.freeze({
  title: '请先开通钱包并设置资金密码',
  message: '金豆支付需要先开通钱包并设置资金密码。订单会保留在「我买的服务」中，设置后可继续支付。',
  confirmText: '前往钱包',
  cancelText: '稍后再说',
})

// True when the prompt may open. An unknown wallet status lets the server judge.
export async function readyToPay({ security = { loadWalletStatus }, ask, openWallet }) {
  let status
  try {
    status = await security.loadWalletStatus()
  } catch {
    return true
  }
  if (status?.fundPasswordSet) return true
  if (await ask(NO_FUND_PASSWORD_QUESTION)) openWallet()
  return false
}
