// @vitest-environment node
// The HR workbench's pure rules: the contract's dates, log lines, durations, copies, the
// vocabularies' fallbacks, level names and tag colours.
import { describe, expect, it } from 'vitest'
import {
  applicationStatusLabel,
  authorizationLabel,
  contractBody,
  contractDateBounds,
  contractDatesProblem,
  contractEditable,
  copySizeText,
  durationText,
  intentSummary,
  levelText,
  logActionLabel,
  logLineText,
  HR_COPY_TEXTS,
  relationContractTone,
  showsContractLink,
  tagColour,
} from '../hrRecords.js'

const TODAY = new Date(2026, 5, 15, 21, 30)

describe('the contract dates', () => {
  it.each([
    ['both needed', { contractType: 'INITIAL', startDate: '', endDate: '2026-12-31' }, '请填写合同日期'],
    ['end missing', { contractType: 'RENEWAL', startDate: '2026-06-15', endDate: '' }, '请填写合同日期'],
    ['an initial contract may start today', { contractType: 'INITIAL', startDate: '2026-06-15', endDate: '2027-06-14' }, ''],
    ['an initial contract may not start tomorrow', { contractType: 'INITIAL', startDate: '2026-06-16', endDate: '2027-06-14' }, '首签合同开始日期不能晚于今天'],
    ['a renewal may start ten years ahead', { contractType: 'RENEWAL', startDate: '2036-06-12', endDate: '2036-06-12' }, ''],
    ['end before start', { contractType: 'RENEWAL', startDate: '2027-01-02', endDate: '2027-01-01' }, '合同结束日期不能早于开始日期'],
    ['end before start wins over a late start', { contractType: 'INITIAL', startDate: '2026-07-02', endDate: '2026-07-01' }, '合同结束日期不能早于开始日期'],
  ])('%s', (_, dates, problem) => {
    expect(contractDatesProblem(dates, TODAY)).toBe(problem)
  })

  it('offers a year back to today for an initial start, ten years ahead for a renewal start and every end', () => {
    expect(contractDateBounds('INITIAL', TODAY)).toEqual({ startMin: '2025-06-15', startMax: '2026-06-15', endMin: '2025-06-15', endMax: '2036-06-12' })
    expect(contractDateBounds('RENEWAL', TODAY).startMax).toBe('2036-06-12')
  })

  it('sends the start at the beginning and the end at the last second of the day, never submitted', () => {
    const body = contractBody({
      applicationId: '7',
      contractType: 'INITIAL',
      startDate: '2026-06-01',
      endDate: '2027-05-31',
      attachmentOssIds: ['1'],
      version: 0,
    })
    expect(body).toEqual({
      applicationId: '7',
      contractType: 'INITIAL',
      startTime: '2026-06-01T00:00:00.000',
      endTime: '2027-05-31T23:59:59.000',
      attachmentOssIds: ['1'],
      submit: false,
    })
    expect(contractBody({ ...body, startDate: '2026-06-01', endDate: '2027-05-31', version: 4 }).version).toBe(4)
  })

  it.each([
    [null, true],
    [{ status: 'DRAFT' }, true],
    [{ status: 'REQUESTED' }, true],
    [{ status: 'REJECTED' }, true],
    [{ status: 'PENDING_REVIEW' }, false],
    [{ status: 'ACTIVE' }, false],
  ])('editable %j: %s', (contract, editable) => {
    expect(contractEditable(contract)).toBe(editable)
  })

  it.each([
    ['COMMUNICATING', false, true],
    ['CONTRACT_PENDING', false, true],
    ['REVIEW_PENDING', false, false],
    ['REVIEW_PENDING', true, true],
    ['DEPOSIT_PENDING', true, true],
    ['ASSIGNED', false, false],
    ['APPROVED', true, false],
  ])('the contract link of %s (initial contract %s): %s', (status, hasInitialContract, shown) => {
    expect(showsContractLink({ status, hasInitialContract })).toBe(shown)
  })
})

describe('log lines', () => {
  it.each([
    [{ actionType: 'START_COMMUNICATION', content: '入驻顾问已开始沟通', fromStatus: 'ASSIGNED', toStatus: 'COMMUNICATING' }, '开始沟通', '入驻顾问已开始沟通'],
    [{ actionType: 'CONTRACT_VERIFIED', content: '', fromStatus: 'REVIEW_PENDING', toStatus: 'DEPOSIT_PENDING' }, '合同核验通过', '后台核验中 → 待缴保证金'],
    [{ actionType: 'SOMETHING_NEW', content: ' ', fromStatus: 'NEW_STATE', toStatus: '' }, '其他操作', '状态更新中 → 未知状态'],
    [{ actionType: '', content: '', fromStatus: 'SUBMITTED', toStatus: 'WAITING_ASSIGNMENT' }, '未知操作', '已提交 → 待分配'],
  ])('%j', (entry, action, line) => {
    expect(logActionLabel(entry.actionType)).toBe(action)
    expect(logLineText(entry)).toBe(line)
  })
})

describe('durations', () => {
  it.each([
    [0, '0 秒'],
    [59, '59 秒'],
    [60, '1 分钟'],
    [89, '1 分钟'],
    [90, '2 分钟'],
    [3599, '60 分钟'],
    [3600, '1 小时'],
    [3600 + 29, '1 小时'],
    [3600 + 31 * 60, '1 小时 31 分钟'],
    [26 * 3600 + 60, '26 小时 1 分钟'],
    [null, '—'],
    [-5, '—'],
    [Number.NaN, '—'],
  ])('%s seconds: %s', (seconds, shown) => {
    expect(durationText(seconds)).toBe(shown)
  })
})

describe('copies', () => {
  it.each([
    [512, '512B'],
    [1536, '1.5KB'],
    [150 * 1024, '150KB'],
    [25.25 * 1024 * 1024, '25.3MB'],
    [3 * 1024 ** 3, '3.0GB'],
  ])('%s bytes: %s', (bytes, shown) => {
    expect(copySizeText(bytes)).toBe(shown)
  })

  it('names the size of a copy too large', () => {
    expect(HR_COPY_TEXTS.tooLarge(20 * 1024 * 1024 + 1)).toBe('单个人事合同文件不能超过 20MB，当前 20.0MB')
  })
})

describe('labels', () => {
  it.each([
    ['ASSIGNED', '待开始'],
    ['PARTIALLY_APPROVED', '部分通过'],
    ['NEW_STATE', '状态更新中'],
    ['', '未知状态'],
  ])('application %s: %s', (status, label) => {
    expect(applicationStatusLabel(status)).toBe(label)
  })

  it.each([
    [{ status: 'ACTIVE' }, '接单中'],
    [{ status: 'PENDING' }, '待开通'],
    [{ status: 'SUSPENDED', suspensionSource: 'DEPOSIT_DEFICIENT' }, '暂停 · 保证金不足'],
    [{ status: 'SUSPENDED', suspensionSource: 'USER_REVOKED' }, '暂停 · 本人关闭'],
    [{ status: 'SUSPENDED', suspensionSource: 'OTHER' }, '已暂停'],
  ])('authorization %j: %s', (authorization, label) => {
    expect(authorizationLabel(authorization)).toBe(label)
  })

  it('tones relation contracts', () => {
    expect(['ACTIVE', 'APPROVED', 'PENDING_REVIEW', 'REJECTED', 'TERMINATED', 'DRAFT'].map(relationContractTone)).toEqual([
      'success',
      'warning',
      'warning',
      'danger',
      'danger',
      'accent',
    ])
  })

  it('summarises intents and names levels and tag colours', () => {
    const intent = (gameName, serviceType) => ({ gameName, serviceType })
    expect(intentSummary({ intents: [intent('英雄联盟', 'COACHING'), intent('王者荣耀', 'COMPANION')] })).toBe('英雄联盟等 2 个方向')
    expect(intentSummary({ intents: [intent('王者荣耀', 'COMPANION')] })).toBe('王者荣耀 · 陪')
    expect([levelText({ vipLevel: 3, levelName: '银牌大神' }), levelText({ vipLevel: 3, levelName: '' })]).toEqual(['银牌大神', 'VIP 3'])
    expect(['#A1b2C3', 'ff112233', '#123', 'red', ''].map((value) => tagColour(value, '#theme'))).toEqual(['#A1b2C3', '#112233', '#theme', '#theme', '#theme'])
  })
})
