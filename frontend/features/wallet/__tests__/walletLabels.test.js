// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { billDirectionText, billExplanation, billKind, kycTarget } from '../walletLabels.js'

describe('bill titles and categories', () => {
  it.each([
    // bizType, serverTitle, remark, title, category
    ['recharge', '', '', '钱包充值', 'recharge'],
    ['wallet_recharge', '', '', '钱包充值', 'recharge'],
    ['income_transfer_in', '', '', '收益账户转入', 'recharge'],
    ['wallet_withdraw_freeze', '', '', '提现', 'withdraw'],
    ['wallet_withdraw_refund', '', '', '提现退回', 'withdraw'],
    ['premium_id_purchase', '', '', '购买靓号', 'premiumId'],
    ['gift_receive', '', '', '收到礼物', 'gift'],
    ['provider_order_reward', '', '', '推荐分成', 'referral'],
    ['provider_deposit_refund', '', '', '保证金退还', 'deposit'],
    ['iap_debt_offset', '', '', '抵扣苹果退款欠款', 'other'],
    ['provider_order_cancel_refund', '', '', '服务订单退款', 'serviceOrder'],
    ['provider_order_adjust', '', '调整', '调整', 'serviceOrder'],
    ['provider_deposit_adjust', '', '', '金豆变动', 'deposit'],
    ['lottery', '', '抽奖', '抽奖', 'other'],
    ['lottery', '', '', '金豆变动', 'other'],
    ['recharge', '充值到账', '', '充值到账', 'recharge'],
    ['toString', '', '', '金豆变动', 'other'],
  ])('%s', (bizType, serverTitle, remark, title, category) => {
    expect(billKind({ bizType, serverTitle, remark })).toEqual({ title, category })
  })

  it('explains order refunds and tells the direction of refunds apart', () => {
    expect(billExplanation('provider_order_timeout_refund')).toBe('订单未完成，支付金额已退回消费账户。')
    expect(billExplanation('gift_send')).toBe('')
    expect([billDirectionText(-100, 'gift_send'), billDirectionText(100, 'wallet_withdraw_refund'), billDirectionText(100, 'recharge')]).toEqual([
      '已从消费账户扣除',
      '已退回到消费账户',
      '已存入消费账户',
    ])
  })
})

describe('where verification leads', () => {
  const status = (overrides) => ({ enabled: true, state: 'pendingSetup', kycState: 'none', fundPasswordSet: false, ...overrides })

  it.each([
    [{ enabled: false, fundPasswordSet: true }, 'wallet'],
    [{ state: 'notOpened' }, 'wallet'],
    [{}, 'wallet'],
    [{ fundPasswordSet: true }, 'kyc'],
    [{ kycState: 'approved', state: 'active' }, 'kyc'],
  ])('%j', (overrides, target) => {
    expect(kycTarget(status(overrides))).toBe(target)
  })
})
