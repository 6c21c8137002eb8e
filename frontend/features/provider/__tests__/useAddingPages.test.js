// The add-directions view's own pages: which one "去认证" opens, the failure text, and a
// status answered after the provider went back changing nothing.
import { describe, expect, it } from 'vitest'
import { needsWalletSetup } from '../../security/index.js'
import { AddingPage, WALLET_STATUS_FAILED, useAddingPages } from '../composables/useAddingPages.js'

const status = (fields) => ({ enabled: true, state: 'active', kycState: 'none', fundPasswordSet: true, ...fields })

describe('the pages of the add-directions view', () => {
  it.each([
    ['a ready wallet', status(), AddingPage.kyc],
    ['a wallet not opened', status({ state: 'notOpened' }), AddingPage.wallet],
    ['no fund password before verifying', status({ fundPasswordSet: false }), AddingPage.wallet],
    ['wallets switched off', status({ enabled: false }), AddingPage.wallet],
    ['no status at all', null, AddingPage.wallet],
  ])('verification with %s opens %s', async (_, answer, page) => {
    const pages = useAddingPages({ loadWalletStatus: async () => answer, needsSetup: needsWalletSetup })
    await pages.openKyc()
    expect(pages.page.value).toBe(page)
    pages.back()
    expect(pages.page.value).toBe(AddingPage.none)
  })

  it('says the wallet status is unavailable and stays where it is', async () => {
    const notes = []
    const pages = useAddingPages({
      loadWalletStatus: async () => {
        throw new Error('获取钱包状态失败')
      },
      needsSetup: needsWalletSetup,
      notify: (text) => notes.push(text),
    })
    await pages.openKyc()
    expect([pages.page.value, notes]).toEqual([AddingPage.none, [WALLET_STATUS_FAILED]])
  })

  it('ignores a status that arrives after going back or opening the wallet', async () => {
    let answer
    const pages = useAddingPages({ loadWalletStatus: () => new Promise((resolve) => (answer = resolve)), needsSetup: needsWalletSetup })
    const asked = pages.openKyc()
    pages.openWallet()
    pages.back()
    answer(status())
    await asked
    expect(pages.page.value).toBe(AddingPage.none)
  })
})
