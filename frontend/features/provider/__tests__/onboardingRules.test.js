// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  EntryAction,
  amountDueText,
  choiceFromIntents,
  choiceSummary,
  contractStateText,
  emptyChoice,
  firstStepButton,
  intentsOf,
  isCancellable,
  isContractNo,
  loadsContract,
  newRequestId,
  onboardingEntryCard,
  onboardingEntryDecision,
  renewalAction,
  renewalStateText,
  renewalStep,
  showsForm,
  submitRefusal,
  toggleDirection,
  toggleGame,
} from '../onboardingRules.js'

const KING = { id: '1', name: '王者荣耀', serviceTypes: ['COMPANION', 'COACHING'], zones: [{ id: '11' }, { id: '12' }] }
const PEACE = { id: '2', name: '和平精英', serviceTypes: ['COMPANION', 'COACHING'], zones: [{ id: '21' }] }
const LEAGUE = { id: '3', name: '英雄联盟', serviceTypes: ['COMPANION', 'COACHING'], zones: [] }
const GAMES = [KING, PEACE, LEAGUE]

describe('the onboarding entry decision', () => {
  const ready = {
    youthRestricted: false,
    identityKnown: true,
    provider: false,
    providerProfileFailed: false,
    staff: false,
    realNameVerified: true,
    walletActive: true,
    allowed: true,
    blockReason: '',
    application: null,
  }
  it.each([
    ['youth', { youthRestricted: true, staff: true }, EntryAction.toast, '青少年模式下暂不支持申请成为大神'],
    ['a provider in youth mode still opens the desk', { youthRestricted: true, provider: true }, EntryAction.desk, undefined],
    ['unknown identity', { identityKnown: false, staff: true }, EntryAction.none, undefined],
    ['a provider whose profile failed', { provider: true, providerProfileFailed: true }, EntryAction.none, undefined],
    ['staff', { staff: true, realNameVerified: false }, EntryAction.toast, '平台客服不能申请成为大神'],
    ['unverified', { realNameVerified: false, walletActive: false }, EntryAction.kyc, undefined],
    ['inactive wallet', { walletActive: false, allowed: false }, EntryAction.wallet, undefined],
    ['blocked without an application', { allowed: false, blockReason: '账号存在违规记录' }, EntryAction.toast, '账号存在违规记录'],
    ['blocked after a finished one, no reason', { allowed: false, application: { status: 'REJECTED' } }, EntryAction.toast, '当前账号暂不能申请成为大神'],
    ['not allowed but an open application', { allowed: false, application: { status: 'COMMUNICATING' } }, EntryAction.onboarding, undefined],
    ['provider', { provider: true, staff: true, realNameVerified: false }, EntryAction.desk, undefined],
    ['otherwise', {}, EntryAction.onboarding, undefined],
  ])('%s', (_, facts, action, message) => {
    const decision = onboardingEntryDecision({ ...ready, ...facts })
    expect(decision.action).toBe(action)
    expect(decision.message).toBe(message)
  })

  it.each([
    [{ identityKnown: false }, ['大神服务', '身份状态暂时无法获取，请重试', '重试']],
    [{ provider: true, providerProfileFailed: true }, ['大神中心', '运营资料暂时无法获取，请重试', '重试']],
    [{ realNameVerified: false }, ['大神入驻', '完成实名认证后申请成为大神', '去认证']],
    [{ walletActive: false, walletBlockReason: '钱包已冻结' }, ['大神入驻', '钱包已冻结', '去处理']],
    [{ walletActive: false }, ['大神入驻', '钱包未正常开通', '去处理']],
    [{ application: { status: 'APPROVED' } }, ['大神入驻', '资料已通过，运营档案正在开通', '查看']],
    [{ application: { status: 'ASSIGNED' } }, ['大神入驻', '查看申请进度与专属客服', '查看']],
    [{ application: { status: 'CANCELLED' } }, ['大神入驻', '选择游戏与服务方向，申请成为大神', '申请']],
  ])('entry card %o', (facts, [title, subtitle, trailing]) => {
    expect(onboardingEntryCard({ ...ready, ...facts })).toEqual({ title, subtitle, trailing })
  })

  it.each([
    [null, '重新检查资格', false],
    [{ staff: true }, '员工账号不能申请', true],
    [{ allowed: true, realNameVerified: true, walletActive: true }, '下一步', false],
    [{ allowed: false, realNameVerified: true, walletActive: false }, '去开通钱包', false],
    [{ allowed: false, realNameVerified: false, walletActive: false }, '先去实名认证', false],
  ])('first step button for %o', (eligibility, label, disabled) => {
    expect(firstStepButton(eligibility)).toMatchObject({ label, disabled })
  })
})

describe('an application by its status', () => {
  it.each([
    ['WAITING_ASSIGNMENT', true],
    ['COMMUNICATING', true],
    ['CONTRACT_PENDING', true],
    ['REVIEW_PENDING', false],
    ['DEPOSIT_PENDING', false],
    ['APPROVED', false],
    ['CANCELLED', false],
  ])('in %s is offered: %s', (status, offered) => {
    expect(isCancellable({ status })).toBe(offered)
  })

  it.each([
    ['COMMUNICATING', false],
    ['CONTRACT_PENDING', true],
    ['DEPOSIT_PENDING', true],
    ['APPROVED', true],
    ['PARTIALLY_APPROVED', true],
    ['REJECTED', false],
  ])('in %s the contract is loaded: %s', (status, loaded) => {
    expect(loadsContract({ status })).toBe(loaded)
  })
})

describe('choosing games and directions within the entitlement', () => {
  const pick = (choice, steps, served, limits) => {
    let message = ''
    for (const [kind, game, type] of steps)
      ({ choice, message } = kind === 'game' ? toggleGame(choice, game, served, limits) : toggleDirection(choice, game, type, served, limits))
    return { choice, message }
  }
  const BASIC = { maxGames: 1, maxServicesPerGame: 1 }
  const TWO = { maxGames: 2, maxServicesPerGame: 2 }
  const served = [{ gameId: '1', serviceType: 'COACHING' }]

  it.each([
    [
      'limit 1 switches the game',
      [
        ['game', KING],
        ['game', PEACE],
      ],
      [],
      BASIC,
      ['2'],
      {},
      '已切换为和平精英',
    ],
    [
      'limit 1 switches the direction',
      [
        ['dir', KING, 'COMPANION'],
        ['dir', KING, 'COACHING'],
      ],
      [],
      BASIC,
      ['1'],
      { 1: ['COACHING'] },
      '已切换为练',
    ],
    [
      'limit 2 refuses a third game',
      [
        ['game', KING],
        ['game', PEACE],
        ['game', LEAGUE],
      ],
      [],
      TWO,
      ['1', '2'],
      {},
      '当前权益最多选择 2 个游戏',
    ],
    [
      'limit 2 takes both directions of a game',
      [
        ['dir', KING, 'COMPANION'],
        ['dir', KING, 'COACHING'],
      ],
      [],
      TWO,
      ['1'],
      { 1: ['COMPANION', 'COACHING'] },
      '',
    ],
    ['a served game cannot be removed', [['game', KING]], served, TWO, [], {}, '已有游戏不可移除，可在下一步添加新的服务方向'],
    ['a served direction is fixed', [['dir', KING, 'COACHING']], served, TWO, [], {}, '该服务方向已开通，不可重复选择或取消'],
    ['limit 1 with a served game refuses instead of switching', [['game', PEACE]], served, BASIC, [], {}, '当前权益最多选择 1 个游戏'],
    ['limit 1 with a served direction refuses another', [['dir', KING, 'COMPANION']], served, BASIC, [], {}, '每个游戏最多选择 1 个服务'],
    [
      'dropping the last direction drops the game',
      [
        ['dir', PEACE, 'COMPANION'],
        ['dir', PEACE, 'COMPANION'],
      ],
      [],
      TWO,
      [],
      {},
      '',
    ],
    [
      'a served game keeps when its new direction goes',
      [
        ['dir', KING, 'COMPANION'],
        ['dir', KING, 'COMPANION'],
      ],
      served,
      TWO,
      [],
      { 1: [] },
      '',
    ],
  ])('%s', (_, steps, servedScopes, limits, games, directions, message) => {
    const result = pick(emptyChoice(), steps, servedScopes, limits)
    expect(result.choice.games).toEqual(games)
    expect(result.choice.directions).toEqual(directions)
    expect(result.message).toBe(message)
  })

  it('leaves zones out for games without zones and defaults to every zone of the others', () => {
    const { choice } = pick(
      emptyChoice(),
      [
        ['dir', KING, 'COMPANION'],
        ['dir', LEAGUE, 'COACHING'],
      ],
      [],
      TWO,
    )
    expect(intentsOf(choice, GAMES)).toEqual([
      { gameId: '1', serviceType: 'COMPANION', zoneIds: ['11', '12'] },
      { gameId: '3', serviceType: 'COACHING' },
    ])
    expect(submitRefusal(choice, GAMES, true)).toBe('')
  })

  it.each([
    ['a game without a direction', { games: ['3'], directions: {}, zones: {} }, true, '请为每个游戏至少选择一个服务方向'],
    [
      'a direction without zones',
      { games: ['1'], directions: { 1: ['COMPANION'] }, zones: { '1/COMPANION': [] } },
      true,
      '请为「王者荣耀 · 陪」至少选择一个区服',
    ],
    ['the agreement', { games: ['3'], directions: { 3: ['COACHING'] }, zones: {} }, false, '请先阅读并同意入驻协议'],
  ])('refuses to submit %s', (_, choice, accepted, message) => {
    expect(submitRefusal(choice, GAMES, accepted)).toBe(message)
  })

  it("preselects a finished application's intents that are not served", () => {
    const intents = [
      { gameId: '1', serviceType: 'COACHING', zoneIds: ['11'] },
      { gameId: '2', serviceType: 'COMPANION', zoneIds: ['21'] },
      { gameId: '9', serviceType: 'COMPANION', zoneIds: [] },
    ]
    const choice = choiceFromIntents(intents, GAMES, served)
    expect(choice.games).toEqual(['2'])
    expect(choice.zones).toEqual({ '2/COMPANION': ['21'] })
  })
})

describe('adding directions as a provider', () => {
  const served = [{ gameId: '1', serviceType: 'COACHING' }]
  const TWO = { maxGames: 2, maxServicesPerGame: 2 }

  it.each([
    ['no application', null, {}, true],
    ['an open application', { status: 'COMMUNICATING' }, { adding: true }, false],
    ['an approved one, first onboarding', { status: 'APPROVED' }, {}, false],
    ['an approved one, adding', { status: 'APPROVED' }, { adding: true }, true],
    ['a rejected one keeps its reasons in view', { status: 'REJECTED' }, { adding: true }, false],
    ['a partly approved one keeps its reasons in view', { status: 'PARTIALLY_APPROVED' }, { adding: true }, false],
    ['a finished one started again', { status: 'REJECTED' }, { restarted: true }, true],
  ])('opens on the form: %s', (_, application, mode, expected) => {
    expect(showsForm(application, mode)).toBe(expected)
  })

  it("sends a served game's new direction and a new game's, never the served one", () => {
    let { choice } = toggleDirection(emptyChoice(), KING, 'COMPANION', served, TWO)
    ;({ choice } = toggleDirection(choice, LEAGUE, 'COACHING', served, TWO))
    // The served game does not count as a new game against the limit.
    expect(choice.games).toEqual(['3'])
    expect(intentsOf(choice, GAMES)).toEqual([
      { gameId: '3', serviceType: 'COACHING' },
      { gameId: '1', serviceType: 'COMPANION', zoneIds: ['11', '12'] },
    ])
    expect(choiceSummary(choice, GAMES)).toBe('已选：英雄联盟 · 练, 王者荣耀 · 陪')
    expect(submitRefusal(choice, GAMES, true)).toBe('')
  })

  it.each([
    [
      'a new direction of a served game without zones',
      { games: [], directions: { 1: ['COMPANION'] }, zones: { '1/COMPANION': [] } },
      '请为「王者荣耀 · 陪」至少选择一个区服',
    ],
    ['nothing new', { games: [], directions: { 1: [] }, zones: {} }, '请为每个游戏至少选择一个服务方向'],
  ])('refuses %s', (_, choice, message) => {
    expect(submitRefusal(choice, GAMES, true)).toBe(message)
  })

  it('preselects a rejected direction of a served game so it can be asked for again', () => {
    const choice = choiceFromIntents([{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['12'] }], GAMES, served)
    expect(intentsOf(choice, GAMES)).toEqual([{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['12'] }])
  })
})

describe('the deposit due', () => {
  it.each([
    ['gaps per direction sum in cents', { scopes: [{ gapAmount: '0.1' }, { gapAmount: '0.2' }] }, '0.30'],
    ['only positive gaps count', { scopes: [{ gapAmount: '100.05' }, { gapAmount: '-20' }, { gapAmount: '' }] }, '100.05'],
    ['without scopes: required − paid', { requiredAmount: '1000.10', paidAmount: '999.90', scopes: [] }, '0.20'],
    ['without scopes, paid beyond the required', { requiredAmount: '10', paidAmount: '12', scopes: [] }, '0.00'],
    ['nothing loaded', null, '0.00'],
  ])('%s', (_, deposit, expected) => {
    expect(amountDueText(deposit)).toBe(expected)
  })
})

describe('contract and renewal texts', () => {
  const URL = ['https://files.example/a.png']
  it.each([
    [{ status: 'REQUESTED', staffAttachmentUrls: URL, applicantAttachmentUrls: URL }, '双方已上传'],
    [{ status: 'REQUESTED', staffAttachmentUrls: [], applicantAttachmentUrls: URL }, '等待人事上传'],
    [{ status: 'DRAFT', staffAttachmentUrls: URL, applicantAttachmentUrls: [] }, '等待你上传'],
    [{ status: 'DRAFT', staffAttachmentUrls: [], applicantAttachmentUrls: [] }, '等待双方上传'],
    [{ status: 'REJECTED', staffAttachmentUrls: URL, applicantAttachmentUrls: URL }, '核验未通过'],
    [{ status: 'PENDING_REVIEW' }, '合同核验中'],
    [{ status: 'DEPOSIT_PENDING' }, '合同已通过'],
    [{ status: 'ACTIVE' }, '合同已生效'],
  ])('%o reads %s', (contract, title) => {
    expect(contractStateText(contract).title).toBe(title)
  })

  it.each([
    [{ canRequestRenewal: true }, '申请续约'],
    [{ renewalPending: true, renewalStatus: 'DEPOSIT_PENDING', renewalContractNo: 'HT2' }, '补缴续约保证金'],
    [{ renewalPending: true, renewalStatus: 'DEPOSIT_PENDING', renewalContractNo: '' }, null],
    [{ renewalPending: true, renewalStatus: 'PENDING_REVIEW' }, '查看续约进度'],
    [{ renewalPending: true, renewalStatus: 'APPROVED' }, null],
    [{ renewalPending: false, renewalStatus: 'REQUESTED' }, null],
  ])('renewal action of %o', (contract, label) => {
    expect(renewalAction(contract)?.label ?? null).toBe(label)
  })

  it.each([
    ['REQUESTED', false, 1, '续约已发起，等待双方上传本次合同副本'],
    ['DRAFT', true, 3, '续约合同准备中'],
    ['PENDING_REVIEW', false, 2, '双方副本已齐全，正在等待后台审核'],
    ['DEPOSIT_PENDING', false, 3, '续约审核已通过，保证金补足后生效'],
    ['APPROVED', false, 4, '续约审核已通过，合同将在开始日期生效'],
    ['ACTIVE', false, 4, '续约合同已生效'],
    ['SOMETHING', false, 1, '续约合同处理中'],
  ])('renewal %s (deposit only %s): step %i', (status, depositOnly, step, text) => {
    expect(renewalStep(status, { depositOnly })).toBe(step)
    expect(renewalStateText(status)).toBe(text)
  })
})

describe('ids', () => {
  it('writes request ids as milliseconds and three digits, and accepts only plain contract numbers', () => {
    expect(newRequestId(1700000000000, () => 0.007)).toBe('1700000000000007')
    expect(newRequestId(1700000000000, () => 0.9999)).toBe('1700000000000999')
    expect(['HT12345678', 'a_b-1'].every(isContractNo)).toBe(true)
    expect(['', '..', 'HT/1', 'HT 1', 'x'.repeat(41), 12].some(isContractNo)).toBe(false)
  })
})
