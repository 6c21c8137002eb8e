// @vitest-environment happy-dom
// The frame every wallet dialog is drawn in: the minors' note under each body.
import { afterEach, describe, expect, it } from 'vitest'
import { mount, unmountAll } from '../../../test/mount.js'
import WalletDialog from '../components/WalletDialog.vue'

afterEach(unmountAll)

describe('the wallet dialog frame', () => {
  it('notes the minors rule under every dialog', () => {
    mount(WalletDialog, { title: '金豆充值' })
    expect(document.querySelector('[data-testid="wallet-dialog-minor-note"]').textContent).toBe(
      '根据法规，未满 18 周岁的用户认证后将自动开启青少年模式，并不能提现、申请成为大神；满 18 周岁当天自动解除。',
    )
  })
})
