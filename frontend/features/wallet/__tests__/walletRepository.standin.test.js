// @vitest-environment node
// The wallet calls against the in-process stand-in: the setup steps in encrypted bodies, a
// recharge the payment service settles, and a transfer whose answer was lost, retried
// under its request id and taken once.
import { beforeEach, describe, expect, it } from 'vitest'
import { signIn, useStandin } from '../../../test/standin.js'
import { createAccountSecurityRepository } from '../../security/securityRepository.js'
import { idCheckCharacter } from '../identity.js'
import { newRequestId } from '../../../session/requestIds.js'
import { createWalletRepository } from '../walletRepository.js'

const env = useStandin({ signedIn: true })
const FUND_PASSWORD = '246810'
const ID_NUMBER = `11010519900101123${idCheckCharacter('11010519900101123')}`
let wallet

async function admin(method, path, body) {
  const response = await fetch(`${env.standin.origin}/__admin/${path}`, {
    method,
    headers: body ? { 'content-type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  })
  return (await response.json()).data
}

async function setFundPassword() {
  const security = createAccountSecurityRepository(env.win.http)
  await security.sendFundPasswordCode()
  const { code } = await env.admin.sms.code('13800000001', 'security_fund_password')
  await security.updateFundPassword(FUND_PASSWORD, FUND_PASSWORD, code)
}

beforeEach(() => {
  wallet = createWalletRepository(env.win.http)
})

describe('wallet against the stand-in', () => {
  it('opens, verifies instantly and recharges once the payment service settles', async () => {
    await env.admin.setAccountSecurity('demo', { wallet: { kycPhotoRequired: false } })
    await admin('PUT', 'wallet/balance', { username: 'demo', balanceCents: 150 })
    expect(await wallet.status()).toMatchObject({ enabled: true, state: 'notOpened', balanceCents: 150 })
    await wallet.open()
    await setFundPassword()
    expect(await wallet.submitKyc({ realName: '张三', idCard: ID_NUMBER })).toMatchObject({ status: 'approved' })
    expect(await wallet.status()).toMatchObject({ state: 'active', kycState: 'approved', fundPasswordSet: true })

    const [channel] = await wallet.loadRechargeChannels()
    expect(channel.code).toBe('alipay')
    const order = await wallet.createRecharge(10000, channel.code)
    expect(order).toMatchObject({ status: 'pending', amountCents: 10000 })
    expect(new URL(order.payPageUrl).hostname).toBe('127.0.0.1')
    await admin('POST', 'wallet/recharges/settle', { orderNo: order.orderNo })
    expect((await wallet.loadRechargeOrder(order.orderNo)).status).toBe('paid')
    expect((await wallet.status()).balanceCents).toBe(10150)
    const { rows } = await wallet.loadBalanceLogs(1, { category: 'recharge' })
    expect(rows[0]).toMatchObject({ bizType: expect.stringMatching(/recharge/), changeCents: 10000, beforeCents: 150, afterCents: 10150 })
  })

  it('takes a transfer once when its first answer was lost', async () => {
    await env.admin.setAccountSecurity('staff', { wallet: { walletStatus: '3', kycStatus: '1' } })
    await signIn(env.win, 'staff')
    const security = createAccountSecurityRepository(env.win.http)
    await security.sendFundPasswordCode()
    const { code } = await env.admin.sms.code('13800000201', 'security_fund_password')
    await security.updateFundPassword(FUND_PASSWORD, FUND_PASSWORD, code)
    await admin('POST', 'wallet/income', { username: 'staff', changeCents: 50000 })
    const before = (await wallet.status()).balanceCents
    await env.admin.setFault('wallet.incomeTransfer', { lose: 'drop' })

    const move = { amountCents: 12345, requestId: newRequestId('tr'), fundPassword: FUND_PASSWORD }
    await expect(wallet.transferIncomeToConsumption(move)).rejects.toMatchObject({ outcomeUnknown: true })
    await wallet.transferIncomeToConsumption(move)
    const reused = await wallet.transferIncomeToConsumption({ ...move, amountCents: 1 }).catch((error) => error)
    expect([reused.code, Boolean(reused.outcomeUnknown)]).toEqual([409, false])
    expect((await wallet.status()).balanceCents - before).toBe(12345)
    expect((await wallet.loadIncomeSummary()).withdrawableCents).toBe(50000 - 12345)
  })
})
