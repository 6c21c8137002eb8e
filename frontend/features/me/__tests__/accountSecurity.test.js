// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { securityItems, securityLevel } from '../../security/index.js'
import { securityGroups } from '../composables/useAccountSecurity.js'

const phoneOnly = { phonenumber: '13800000001', fundPasswordSet: false }
const wallet = (kycState) => ({ enabled: true, state: 'active', kycState, fundPasswordSet: true, realName: '', rejectReason: '', kycPhotoRequired: true })

describe('security summary', () => {
  it.each([
    ['no wallet: two items, one done', phoneOnly, null, ['phone', 'fund-password'], '中'],
    ['disabled wallet counts as none', phoneOnly, { ...wallet('approved'), enabled: false }, ['phone', 'fund-password'], '中'],
    ['wallet: three items, one done', phoneOnly, wallet('pending'), ['phone', 'fund-password', 'kyc'], '低'],
    ['wallet: three items, two done', phoneOnly, wallet('approved'), ['phone', 'fund-password', 'kyc'], '中'],
    ['all done', { ...phoneOnly, fundPasswordSet: '1' }, wallet('approved'), ['phone', 'fund-password', 'kyc'], '高'],
  ])('%s', (_, user, status, keys, level) => {
    const items = securityItems(user, status)
    expect(items.map((item) => item.key)).toEqual(keys)
    expect(securityLevel(items).label).toBe(level)
  })

  it('lists identity and wallet rows only with an enabled wallet', () => {
    const rows = (status) => securityGroups(phoneOnly, status).map((group) => [group.title, group.rows.map((row) => row.key)])
    expect(rows(null)).toEqual([
      ['登录与验证', ['phone', 'login-password']],
      ['资金与身份', ['fund-password']],
      ['账号', ['cancel']],
    ])
    expect(rows(wallet('none'))[1]).toEqual(['资金与身份', ['fund-password', 'kyc', 'wallet']])
    const [phoneRow] = securityGroups({}, null)[0].rows
    expect([phoneRow.value, phoneRow.highlight]).toEqual(['未绑定', true])
  })
})
