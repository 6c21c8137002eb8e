// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createWalletRepository, rulesOf, walletStatusOf, withdrawPreviewOf } from '../walletRepository.js'

function fakeHttp(answers = {}) {
  const calls = []
  const answer = async (method, path, body, config) => {
    calls.push({ method, path, body, params: config?.params, encrypted: config?.headers?.isEncrypt === 'true' })
    const found = answers[`${method} ${path}`]
    return { data: found ?? { code: 200, msg: 'ok', data: {} } }
  }
  return { calls, get: (path, config) => answer('GET', path, undefined, config), post: (path, body, config) => answer('POST', path, body, config) }
}

describe('wallet decoders', () => {
  it('reads the status in either spelling, the balance as exact cents', () => {
    expect(
      walletStatusOf({ wallet_enabled: true, wallet_status: '3', balance: '100.10', fund_password_set: 1, kyc_status: '1', real_name: '张三' }),
    ).toMatchObject({
      enabled: true,
      state: 'active',
      balanceCents: 10010,
      fundPasswordSet: true,
      kycState: 'approved',
      realName: '张三',
      kycPhotoRequired: true,
    })
    expect(walletStatusOf({ walletEnabled: true, walletStatus: '', balance: '0.345', kycPhotoRequired: false })).toMatchObject({
      state: 'notOpened',
      balanceCents: 0,
      kycState: 'none',
      kycPhotoRequired: false,
    })
  })

  it('takes the fee rate from the percent text exactly and the minimum fee from yuan', () => {
    expect(rulesOf({ withdrawFeeRate: '0.29', withdrawMinFee: '1.5', withdrawMinCents: 1000 })).toMatchObject({
      withdrawFeeRateBasisPoints: 29,
      withdrawMinFeeCents: 150,
      withdrawMinCents: 1000,
    })
    expect(rulesOf({ withdrawFeeRate: 0.6 }).withdrawFeeRateBasisPoints).toBe(60)
  })

  it('reads the tax snapshot from JSON text', () => {
    const preview = withdrawPreviewOf({
      amountCents: 10000,
      taxCents: 800,
      taxMethod: 'per_time',
      taxSnapshot: JSON.stringify({ taxableCents: 10000, rateBasisPoints: 2000 }),
    })
    expect(preview).toMatchObject({ amountCents: 10000, taxCents: 800, taxMethod: 'PER_TIME' })
    expect(preview.taxSnapshot).toMatchObject({ taxMethod: 'PER_TIME', taxableCents: 10000, rateBasisPoints: 2000 })
  })
})

describe('wallet repository', () => {
  it('encrypts every body with a password, identity or card, and carries the request id', async () => {
    const http = fakeHttp()
    const wallet = createWalletRepository(http)
    await wallet.open()
    await wallet.submitKyc({ realName: '张三', idCard: '11010519491231002x' })
    await wallet.bindBankCard({ accountNo: '6222020000000000001', accountName: '张三', bankName: '工商银行', fundPassword: '123456' })
    await wallet.applyWithdraw({ amountCents: 10000, payoutAccountId: '1', fundPassword: '123456', taxNoticeAccepted: true, requestId: 'wd1' })
    await wallet.transferIncomeToConsumption({ amountCents: 500, requestId: 'tr1', fundPassword: '123456' })
    await wallet.createRecharge(10000, 'alipay')
    expect(http.calls.map((call) => [call.path, call.encrypted])).toEqual([
      ['/app/wallet/open', true],
      ['/app/wallet/kyc/submit', true],
      ['/app/wallet/payout/accounts', true],
      ['/app/wallet/withdraw/apply', true],
      ['/app/wallet/income/transfer', true],
      ['/app/wallet/recharge/create', false],
    ])
    expect(http.calls[1].body).toEqual({ realName: '张三', idCard: '11010519491231002X' })
    expect(http.calls[3].body).toEqual({ amountCents: 10000, payoutAccountId: '1', fundPassword: '123456', taxNoticeAccepted: true, requestId: 'wd1' })
  })

  it('refuses lists that are not lists and puts alipay first', async () => {
    const http = fakeHttp({
      'GET /app/wallet/recharge/channels': { code: 200, data: [{ code: 'wechat', name: '微信' }, { channel: 'alipay' }] },
      'GET /app/wallet/payout/accounts': { code: 200, data: {} },
    })
    const wallet = createWalletRepository(http)
    expect((await wallet.loadRechargeChannels()).map((item) => item.code)).toEqual(['alipay', 'wechat'])
    expect(http.calls[0].params).toEqual({ platform: 'pc' })
    await expect(wallet.loadPayoutAccounts()).rejects.toThrow('收款账户格式异常')
  })
})
