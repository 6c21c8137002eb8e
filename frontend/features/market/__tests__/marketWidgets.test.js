// @vitest-environment node
// The market's small widgets' rules: the check-in week and action, its snapshot per chat
// user, and the wallet chip's states and first actions.
import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { checkInAction, createCheckInSnapshot, weekDays } from '../composables/checkIn.js'
import { createWalletChipState, walletChip } from '../composables/walletChip.js'

// Wednesday 2026-12-16, noon local time.
const WEDNESDAY = new Date(2026, 11, 16, 12).getTime()

describe('the daily check-in', () => {
  it('lays out the week from Monday: done, missed, today and future', () => {
    const days = weekDays({ checkedIn: false, weekCheckedDates: ['2026-12-14'] }, WEDNESDAY)
    expect(days.map((day) => `${day.label}${day.state}`)).toEqual(['一done', '二missed', '三today', '四future', '五future', '六future', '日future'])
    expect(weekDays({ checkedIn: true, weekCheckedDates: [] }, WEDNESDAY)[2].state).toBe('done')
  })

  it.each([
    [{ award: 5, checkedIn: false }, false, { label: '签到 +5', enabled: true }],
    [{ award: 5, checkedIn: false }, true, { label: '签到中', enabled: false }],
    [{ award: 5, checkedIn: true }, false, { label: '已签到', enabled: false }],
    [{ award: 5, checkedIn: false, maxLevelReached: true }, false, { label: '已满级', enabled: false }],
    [{ award: null, checkedIn: false }, false, { label: '签到', enabled: false }],
  ])('labels the action for %o (running %s)', (summary, running, expected) => {
    expect(checkInAction(summary, running)).toEqual(expected)
  })

  it('keeps the snapshot per chat user for the same day and five minutes', () => {
    let clock = WEDNESDAY
    const storage = memoryStorage()
    const snapshot = createCheckInSnapshot({ storage, now: () => clock })
    snapshot.store('u1', { award: 5 })
    expect(storage.map.has('member_check_in_snapshot_v1::u1')).toBe(true)
    expect([snapshot.read('u1'), snapshot.read('u2')]).toEqual([{ award: 5 }, null])
    clock += 299_999
    expect(snapshot.read('u1')).toEqual({ award: 5 })
    clock += 1
    expect(snapshot.read('u1')).toBeNull()
    // Just before midnight, read just after: another day.
    clock = new Date(2026, 11, 16, 23, 59, 30).getTime()
    snapshot.store('u1', { award: 5 })
    clock += 60_000
    expect(snapshot.read('u1')).toBeNull()
  })
})

describe('the wallet chip', () => {
  it.each([
    [
      'opened, income visible',
      { enabled: true, state: 'active' },
      '12.5',
      true,
      '12.50 金豆',
      [
        ['充值', 'recharge'],
        ['提现', 'withdraw'],
      ],
    ],
    ['opened, no income', { enabled: true, state: 'active' }, '0', false, '0.00 金豆', [['充值', 'recharge']]],
    ['not opened', { enabled: false, state: 'notOpened' }, '', false, '未开通', [['去开通', null]]],
    ['being set up', { enabled: false, state: 'pendingSetup' }, '', false, '开通中', [['继续开通', null]]],
    ['under review', { enabled: false, state: 'reviewing' }, '', false, '实名审核中', [['查看', null]]],
    ['unknown', null, '', false, '—', [['查看', null]]],
  ])('%s', (_, status, balance, income, value, actions) => {
    const chip = walletChip(status, balance, income)
    expect([chip.value, chip.actions.map((entry) => [entry.label, entry.action])]).toEqual([value, actions])
  })
})

describe('the wallet chip follows the wallet', () => {
  it('shows the opened wallet once loaded again, keeps it through a failed load, and drops an older answer', async () => {
    let state = 'notOpened'
    let balance = '0'
    const loadStatus = vi.fn(async () => ({ enabled: true, state }))
    const chip = createWalletChipState({
      loadFeatures: async () => ({ walletEnabled: true }),
      loadStatus,
      loadIncome: async () => ({ visible: true }),
      balance: () => balance,
    })
    await chip.load()
    expect(chip.chip.value.value).toBe('未开通')

    state = 'active'
    balance = '88.00'
    await chip.load()
    expect([chip.chip.value.value, chip.chip.value.actions.map((entry) => entry.label)]).toEqual(['88.00 金豆', ['充值', '提现']])

    loadStatus.mockRejectedValueOnce(new Error('offline'))
    await chip.load()
    expect(chip.chip.value.value).toBe('88.00 金豆')

    let answer
    loadStatus.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    const older = chip.load()
    await vi.waitFor(() => expect(answer).toBeTypeOf('function'))
    state = 'frozen'
    await chip.load()
    answer({ enabled: true, state: 'active' })
    await older
    expect(chip.chip.value.value).toBe('—')
  })
})
