// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { createRequestIdKeeper } from '../../../session/requestIds.js'
import { UNKNOWN_OUTCOME_TEXT, useTransfer, useWithdraw } from '../composables/useIncomeMoves.js'

const RULES = { withdrawMinCents: 1000, withdrawMaxCents: 5000000, withdrawDailyMaxCents: 10000000 }
const SUMMARY = { withdrawableCents: 20000, lockedCents: 3000, taxNoticeText: '提现按劳务报酬预扣个税\n免税部分不计税', taxNoticeAccepted: false }
const notify = { success: vi.fn() }
const lostAnswer = () => Object.assign(new ApiError('转入消费账户失败'), { outcomeUnknown: true })

// The window's keeper of one kind of move, which outlives each dialog.
function keeper() {
  let next = 0
  return createRequestIdKeeper(() => `id${(next += 1)}`)
}

describe('withdraw', () => {
  const make = (repository, { summary = SUMMARY, moves = keeper(), unsettled } = {}) =>
    useWithdraw({ repository, summary: () => summary, rules: () => RULES, account: () => ({ id: 'acc1' }), notify, moves, unsettled })

  it('refuses before the preview request: bad amount, more than withdrawable, outside limits, notice unchecked', async () => {
    const repository = { previewWithdraw: vi.fn() }
    const withdraw = make(repository)
    for (const [text, checked, message] of [
      ['abc', false, '请输入有效提现金额'],
      ['200.01', true, '收益账户余额不足'],
      ['9.99', true, '单笔 ¥10.00–¥50000.00，日限 ¥100000.00'],
      ['100', false, '请先阅读并勾选确认税费说明'],
    ]) {
      withdraw.amount.text.value = text
      withdraw.noticeChecked.value = checked
      expect(await withdraw.runPreview()).toBe(false)
      expect(withdraw.error.value).toBe(message)
    }
    expect(repository.previewWithdraw).not.toHaveBeenCalled()
  })

  it('applies the previewed amount with the notice accepted, reusing the request id after a lost answer', async () => {
    const repository = {
      previewWithdraw: vi.fn(async (amountCents) => ({ amountCents, feeCents: 200, taxCents: 0, actualCents: amountCents - 200 })),
      applyWithdraw: vi.fn().mockRejectedValueOnce(lostAnswer()).mockRejectedValueOnce(new ApiError('资金密码错误')).mockResolvedValue({}),
    }
    const unsettled = vi.fn()
    const withdraw = make(repository, { unsettled })
    withdraw.amount.text.value = '100'
    withdraw.noticeChecked.value = true
    expect(await withdraw.runPreview()).toBe(true)
    expect(await withdraw.apply('111111')).toBe(false)
    expect(withdraw.error.value).toBe(UNKNOWN_OUTCOME_TEXT)
    expect(unsettled).toHaveBeenCalledTimes(1)
    // "返回修改" and a new preview of the same amount are the same withdrawal.
    withdraw.backToEdit()
    expect(await withdraw.runPreview()).toBe(true)
    expect(await withdraw.apply('111111')).toBe(false)
    expect(withdraw.error.value).toBe('资金密码错误')
    // The wrong password refused the retry, not the first try: that one may have been done.
    expect(await withdraw.apply('123456')).toBe(true)
    expect(repository.applyWithdraw.mock.calls.map(([body]) => body.requestId)).toEqual(['id1', 'id1', 'id1'])
    expect(repository.applyWithdraw.mock.calls[2][0]).toEqual({
      amountCents: 10000,
      payoutAccountId: 'acc1',
      fundPassword: '123456',
      taxNoticeAccepted: true,
      requestId: 'id1',
    })
  })

  it('comes back at the preview of a withdrawal whose answer was lost when the dialog opens again', async () => {
    const preview = { amountCents: 10000, feeCents: 200, taxCents: 0, actualCents: 9800 }
    const repository = { previewWithdraw: vi.fn(async () => preview), applyWithdraw: vi.fn().mockRejectedValueOnce(lostAnswer()).mockResolvedValue({}) }
    const moves = keeper()
    const first = make(repository, { moves })
    first.amount.text.value = '100'
    first.noticeChecked.value = true
    await first.runPreview()
    await first.apply('123456')

    const again = make(repository, { moves, summary: { ...SUMMARY, withdrawableCents: 10000 } })
    expect([again.amount.cents.value, again.preview.value, again.error.value]).toEqual([10000, preview, UNKNOWN_OUTCOME_TEXT])
    expect(await again.apply('123456')).toBe(true)
    expect(repository.applyWithdraw.mock.calls.map(([body]) => body.requestId)).toEqual(['id1', 'id1'])
    expect(make(repository, { moves }).preview.value).toBe(null)
  })
})

describe('transfer', () => {
  it('moves locked income too, and retries a lost answer under the same id', async () => {
    const repository = { transferIncomeToConsumption: vi.fn().mockRejectedValueOnce(lostAnswer()).mockResolvedValue({}) }
    const moves = keeper()
    const move = useTransfer({ repository, summary: () => SUMMARY, notify, moves })
    move.transferAll()
    expect(move.amount.cents.value).toBe(23000)
    expect(await move.transfer('123456')).toBe(false)
    expect(await move.transfer('123456')).toBe(true)
    expect(repository.transferIncomeToConsumption.mock.calls.map(([body]) => body.requestId)).toEqual(['id1', 'id1'])
    move.amount.text.value = '230.01'
    expect(move.check()).toBe(false)
    expect(move.error.value).toBe('收益账户余额不足')
  })

  it('offers a transfer whose answer was lost again in the next dialog, even once the account shows it gone', async () => {
    const repository = { transferIncomeToConsumption: vi.fn().mockRejectedValueOnce(lostAnswer()).mockResolvedValue({}) }
    const moves = keeper()
    const first = useTransfer({ repository, summary: () => SUMMARY, notify, moves })
    first.amount.text.value = '200'
    await first.transfer('123456')

    const emptied = { ...SUMMARY, withdrawableCents: 0, lockedCents: 3000 }
    const again = useTransfer({ repository, summary: () => emptied, notify, moves })
    expect([again.amount.cents.value, again.error.value]).toEqual([20000, UNKNOWN_OUTCOME_TEXT])
    expect(await again.transfer('123456')).toBe(true)
    // Confirmed: the next transfer is a new one, checked against the account again.
    const next = useTransfer({ repository, summary: () => emptied, notify, moves })
    next.amount.text.value = '200'
    expect(await next.transfer('123456')).toBe(false)
    expect(next.error.value).toBe('收益账户余额不足')
    expect(repository.transferIncomeToConsumption.mock.calls.map(([body]) => body.requestId)).toEqual(['id1', 'id1'])
  })
})
