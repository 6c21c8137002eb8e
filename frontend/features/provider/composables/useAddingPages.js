// The pages the add-directions view opens inside the contract page: the wallet, or the
// verification page once the wallet is set up for it. "返回新增游戏与服务" goes back to the
// view as it was left (it stays mounted meanwhile).
import { ref } from 'vue'

export const AddingPage = Object.freeze({ none: '', wallet: 'wallet', kyc: 'kyc' })
export const WALLET_STATUS_FAILED = '钱包状态暂时不可用'

/*
 * loadWalletStatus()  the security repository's wallet status
 * needsSetup(status)  whether the wallet must be set up before verifying
 * notify(text)        an error notice
 */
export function useAddingPages({ loadWalletStatus, needsSetup, notify = () => {} }) {
  const page = ref(AddingPage.none)
  // A later choice wins over a status still on its way.
  let ticket = 0

  async function openKyc() {
    const mine = ++ticket
    let status
    try {
      status = await loadWalletStatus()
    } catch {
      if (mine === ticket) notify(WALLET_STATUS_FAILED)
      return
    }
    if (mine !== ticket) return
    page.value = !status || status.enabled !== true || needsSetup(status) ? AddingPage.wallet : AddingPage.kyc
  }
  function openWallet() {
    ticket += 1
    page.value = AddingPage.wallet
  }
  function back() {
    ticket += 1
    page.value = AddingPage.none
  }
  return { page, openKyc, openWallet, back }
}
