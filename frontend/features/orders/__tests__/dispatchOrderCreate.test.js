// @vitest-environment node
// Ordering from platform templates and asking customer service: steps by policy, groups,
// the request id kept on a retry and renewed by a new choice, and the 4092 retry.
import { nextTick } from 'vue'
import { describe, expect, it, vi } from 'vitest'
import { dispatchSteps, templateGroups, useDispatchOrderCreate } from '../composables/useDispatchOrderCreate.js'
import { createCustomerServiceEntry } from '../customerServiceEntry.js'
import { orderQuoteOf } from '../quotes/quoteRecord.js'
import { ApiError } from '../../../api/envelope.js'

const GAMES = [
  {
    id: 'g1',
    label: '王者荣耀',
    zones: [
      { id: 'z1', zoneName: '微信区' },
      { id: 'z2', zoneName: 'QQ区' },
    ],
  },
]
const template = (id, fields = {}) => ({ id, packageName: `套餐${id}`, priceCents: 3000, groupId: '', groupName: '', zoneIds: [], ...fields })
const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

function setup({ consult = false, templates = [template('t1')], create, createRequirement, returnStaff = null, confirm = true, uuids = false } = {}) {
  let next = 0
  const quotes = {
    packageTemplates: vi.fn(async () => templates),
    returnCs: vi.fn(async () => returnStaff),
    createRequirement: vi.fn(createRequirement ?? (async () => orderQuoteOf({ id: '9', orderSource: 'HOME_CUSTOM', status: 'REQUESTED' }))),
  }
  const dispatch = { create: vi.fn(create ?? (async () => ({ orderId: '31', order: null }))) }
  const notify = { warning: vi.fn(), error: vi.fn(), info: vi.fn() }
  const ask = vi.fn(async () => confirm)
  const order = useDispatchOrderCreate({
    consult,
    games: () => GAMES,
    selfService: () => true,
    quotes,
    dispatch,
    ask,
    notify,
    ...(uuids ? {} : { makeRequestId: () => `r${(next += 1)}` }),
  })
  return { order, quotes, dispatch, notify, ask }
}

describe('dispatch steps and groups', () => {
  it.each([
    [{ consult: false, selfService: true }, ['下单支付', '发布大厅', '大神抢单', '私聊服务']],
    [{ consult: false, selfService: false }, ['下单支付', '客服确认', '大神抢单', '建群服务']],
    [{ consult: true, selfService: true }, ['联系客服', '聊天报价', '确认支付', '大神接单']],
  ])('%j', (input, steps) => expect(dispatchSteps(input)).toEqual(steps))

  it('keeps groups in first-seen order with the ungrouped last as 其他', () => {
    const groups = templateGroups([
      template('1'),
      template('2', { groupId: 'b', groupName: '上分' }),
      template('3', { groupId: 'a', groupName: '陪练' }),
      template('4', { groupId: 'b' }),
    ])
    expect(groups.map((group) => [group.name, group.templates.map((item) => item.id)])).toEqual([
      ['上分', ['2', '4']],
      ['陪练', ['3']],
      ['其他', ['1']],
    ])
  })
})

describe('the dispatch order', () => {
  it('checks the choice step by step and picks a single package by itself', async () => {
    const { order, notify } = setup({ templates: [template('t1', { zoneIds: ['z1'] }), template('t2', { zoneIds: ['z2'] })] })
    order.next()
    order.chooseGame('g1')
    await flush()
    order.next()
    order.chooseZone('z2')
    expect(order.choice.templateId).toBe('t2')
    order.next()
    expect(notify.warning.mock.calls.map(([text]) => text)).toEqual(['请选择游戏', '请选择区服'])
    expect(order.step.value).toBe(2)
  })

  it('keeps the request id across a failed create and renews it when the choice changes', async () => {
    let calls = 0
    const { order, dispatch, notify } = setup({
      create: async () => {
        calls += 1
        if (calls === 1) throw new ApiError('网络异常')
        return { orderId: String(30 + calls), order: null }
      },
    })
    order.chooseGame('g1')
    await flush()
    order.chooseZone('z1')
    await nextTick()
    expect(await order.create()).toBeNull()
    expect(notify.error).toHaveBeenCalledWith('网络异常')
    expect(await order.create()).toEqual({ orderId: '32', order: null })
    expect(await order.create()).toEqual({ orderId: '32', order: null })
    order.form.note = '快点'
    await nextTick()
    await order.create()
    expect(dispatch.create.mock.calls.map(([body]) => [body.requestId, body.zoneId, body.packageTemplateId, body.buyerNote])).toEqual([
      ['r1', 'z1', 't1', ''],
      ['r1', 'z1', 't1', ''],
      ['r2', 'z1', 't1', '快点'],
    ])
  })

  it('creates under a random UUID by default', async () => {
    const { order, dispatch } = setup({ uuids: true })
    order.chooseGame('g1')
    await flush()
    order.chooseZone('z1')
    await nextTick()
    await order.create()
    expect(dispatch.create.mock.calls[0][0].requestId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
  })

  it('answers only the newest template request', async () => {
    const answers = []
    const { order, quotes } = setup()
    quotes.packageTemplates.mockImplementation(() => new Promise((resolve) => answers.push(resolve)))
    order.chooseGame('g1')
    order.chooseServiceType('COACHING')
    answers[1]([template('coach')])
    answers[0]([template('old')])
    await flush()
    expect(order.templates.value.map((item) => item.id)).toEqual(['coach'])
  })
})

describe('the consultation', () => {
  const refusal = () => Object.assign(new ApiError('只有上次的客服在线', 4092))

  it('goes back to the previous staff member with a new request id when OTHER is refused with 4092', async () => {
    let calls = 0
    const { order, quotes, ask } = setup({
      consult: true,
      returnStaff: { nickname: '小美', available: true },
      createRequirement: async () => {
        calls += 1
        if (calls === 1) throw refusal()
        return orderQuoteOf({ id: '9', status: 'REQUESTED', orderSource: 'HOME_CUSTOM' })
      },
    })
    order.chooseGame('g1')
    await flush()
    order.preference.value = 'OTHER'
    await nextTick()
    expect(await order.contact()).toMatchObject({ id: '9' })
    expect(ask.mock.calls[0][0]).toMatchObject({
      title: '换不了别的客服',
      message: '目前只有上次为你服务的客服「小美」在线，要不要找她？',
      confirmText: '找她',
    })
    expect(quotes.createRequirement.mock.calls.map(([body]) => [body.csPreference, body.requestId, body.requirement])).toEqual([
      ['OTHER', 'r1', ''],
      ['RETURN', 'r2', ''],
    ])
  })

  it.each([
    ['under RETURN shows only the error', 'RETURN', true, 0],
    ['declined asks and stops', 'OTHER', false, 1],
  ])('a 4092 refusal %s', async (_, preference, confirm, asked) => {
    const { order, quotes, ask, notify } = setup({ consult: true, confirm, createRequirement: async () => Promise.reject(refusal()) })
    order.chooseGame('g1')
    await flush()
    order.preference.value = preference
    expect(await order.contact()).toBeNull()
    expect(ask).toHaveBeenCalledTimes(asked)
    expect(quotes.createRequirement).toHaveBeenCalledTimes(1)
    expect(notify.error).toHaveBeenCalledTimes(asked ? 0 : 1)
  })

  it('preselects OTHER when the previous staff member is unavailable', async () => {
    const { order } = setup({ consult: true, returnStaff: { nickname: '小美', available: false, unavailableReason: '已离线' } })
    order.chooseGame('g1')
    await flush()
    expect(order.preference.value).toBe('OTHER')
  })
})

describe('the customer-service entry', () => {
  const consultation = (fields) => orderQuoteOf({ id: '7', orderSource: 'HOME_CUSTOM', status: 'REQUESTED', ...fields })
  it.each([
    ['none open: the sheet', [], 'sheet', { kind: 'customerService' }, null, ''],
    [
      'only offline staff: the sheet with a word',
      [consultation({ csOffline: true, issuerImUserId: 'cs1' })],
      'sheet',
      { kind: 'customerService' },
      null,
      '原客服已离线，选好游戏后为你换一位在线客服',
    ],
    ['awaiting with a chat: the chat', [consultation({ issuerImUserId: 'cs1' })], 'chat', null, 'cs1', '已为你接通订单客服，客服接待后会在这里回复你'],
    ['received with a chat: the chat quietly', [consultation({ issuerImUserId: 'cs1', csAcceptedTime: '2026-12-15 20:00:00' })], 'chat', null, 'cs1', ''],
    [
      'no chat id: its sheet',
      [consultation({ status: 'SENT' }), consultation({ id: '8', status: 'PAID' })],
      'quote',
      { kind: 'quote', quoteId: '7' },
      null,
      '',
    ],
    ['ended ones do not count', [consultation({ status: 'CANCELLED', issuerImUserId: 'cs1' })], 'sheet', { kind: 'customerService' }, null, ''],
  ])('%s', async (_, mine, outcome, sheet, chat, word) => {
    const openSheet = vi.fn()
    const openChat = vi.fn()
    const notify = { info: vi.fn() }
    const enter = createCustomerServiceEntry({ repository: { mine: async () => mine }, openSheet, openChat, notify })
    expect(await enter()).toBe(outcome)
    expect(openSheet.mock.calls[0]?.[0] ?? null).toEqual(sheet)
    expect(openChat.mock.calls[0]?.[0] ?? null).toBe(chat)
    expect(notify.info.mock.calls[0]?.[0] ?? '').toBe(word)
  })
})
