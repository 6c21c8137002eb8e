// The action runner: what each action asks, sends and says, and what follows a failure.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { OPEN_PROVIDER_DESK_EVENT, SERVICE_ORDERS_CHANGED_EVENT } from '../../../app/events.js'
import { ApiError } from '../../../api/envelope.js'
import { useOrderActionRunner } from '../orderActions.js'
import { OrderAction } from '../orderGuides.js'
import { serviceOrderOf } from '../serviceOrderRecord.js'

const order = (fields = {}) =>
  serviceOrderOf({ id: '12', version: 4, status: 'WAITING_ACCEPT', viewerRole: 'PROVIDER', orderKind: 'COACHING', totalAmount: '66', ...fields })

const openers = (fields = {}) => ({ review: vi.fn(async () => true), dispute: vi.fn(async () => true), proof: vi.fn(async () => true), ...fields })

function setup({ answer = true, input = '不想要了', fail = null, youthBlocks = false, dialogs = openers(), fundPasswordSet = true } = {}) {
  const security = { loadWalletStatus: vi.fn(async () => ({ fundPasswordSet })) }
  const repository = {
    action: vi.fn(async () => (fail ? Promise.reject(fail) : order())),
    grab: vi.fn(async () => (fail ? Promise.reject(fail) : order({ id: '12' }))),
    cancelDispute: vi.fn(async () => (fail ? Promise.reject(fail) : undefined)),
    acceptSplit: vi.fn(async () => (fail ? Promise.reject(fail) : undefined)),
    rejectSplit: vi.fn(async () => (fail ? Promise.reject(fail) : undefined)),
  }
  const dispatch = { pay: vi.fn(async () => (fail ? Promise.reject(fail) : null)) }
  const toast = { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }
  const asked = []
  const confirmDialog = {
    confirm: vi.fn(async (question) => (asked.push(question), answer)),
    input: vi.fn(async (question) => (asked.push(question), input)),
  }
  const youth = { blocks: vi.fn(() => youthBlocks) }
  const reload = vi.fn()
  const openOrder = vi.fn()
  const closeSheet = vi.fn()
  const goBack = vi.fn()
  const runner = useOrderActionRunner({
    repository,
    dispatch,
    security,
    toast,
    confirmDialog,
    youth,
    reload,
    openOrder,
    closeSheet,
    goBack,
    dialogs,
    from: 'hall',
  })
  return { runner, repository, dispatch, toast, asked, youth, reload, openOrder, closeSheet, goBack }
}

let events
const listen = (event) => (e) => events.push([event, e.detail])
const listeners = [SERVICE_ORDERS_CHANGED_EVENT, OPEN_PROVIDER_DESK_EVENT].map((event) => [event, listen(event)])
beforeEach(() => {
  events = []
  for (const [event, fn] of listeners) window.addEventListener(event, fn)
})
afterEach(() => {
  for (const [event, fn] of listeners) window.removeEventListener(event, fn)
})

describe('actions that confirm first or run at once', () => {
  it.each([
    ['REJECT', '拒绝接单', '确定拒绝', true, '已拒绝接单，订单金额将退回老板'],
    ['SUBMIT', '申请结单', '确定提交', false, '已提交，等老板确认'],
    ['CONFIRM', '确认完成', '确定确认', false, '已确认完成，款项将结算给大神'],
    ['CANCEL', '取消订单', '确定取消', true, '订单已取消'],
    ['ACCEPT', null, null, null, '已接单，记得上传服务凭证'],
    ['START', null, null, null, '已开始服务'],
  ])('%s', async (action, title, confirmText, danger, success) => {
    const { runner, repository, toast, asked, reload } = setup()
    expect(await runner.run(order(), action)).toBe(true)
    expect(asked.map((q) => [q.title, q.confirmText, q.danger])).toEqual(title ? [[title, confirmText, danger]] : [])
    expect(repository.action).toHaveBeenCalledWith('12', { action, version: 4 })
    expect(toast.success).toHaveBeenCalledWith(success)
    expect(events).toEqual([[SERVICE_ORDERS_CHANGED_EVENT, { orderId: '12' }]])
    expect(reload).toHaveBeenCalledTimes(1)
  })

  it('sends nothing when the confirmation is declined', async () => {
    const { runner, repository, reload } = setup({ answer: false })
    expect(await runner.run(order(), 'CANCEL')).toBe(false)
    expect([repository.action.mock.calls.length, reload.mock.calls.length, events.length]).toEqual([0, 0, 0])
  })

  it('shows a refusal, reloads and raises nothing', async () => {
    const { runner, toast, reload } = setup({ fail: new ApiError('订单状态已变化', 409) })
    expect(await runner.run(order(), 'ACCEPT')).toBe(false)
    expect(toast.error).toHaveBeenCalledWith('订单状态已变化')
    expect([reload.mock.calls.length, events.length]).toEqual([1, 0])
  })
})

describe('the limit question', () => {
  it.each([
    [4291, '同时接单已达上限', true, false, true],
    [4292, '开通权益后才能接单', true, true, false],
    [4293, '权益等级不足', false, false, false],
  ])('code %i', async (code, title, answer, youthBlocks, opens) => {
    const { runner, asked, closeSheet, toast } = setup({ fail: new ApiError('服务端说明', code), answer, youthBlocks })
    await runner.run(order(), 'ACCEPT')
    expect(asked).toEqual([expect.objectContaining({ title, message: '服务端说明', confirmText: '去开通权益', cancelText: '我知道了' })])
    expect(toast.error).not.toHaveBeenCalled()
    expect(closeSheet).toHaveBeenCalledTimes(opens ? 1 : 0)
    expect(events).toEqual(opens ? [[OPEN_PROVIDER_DESK_EVENT, { section: 'contract', contractView: 'membership' }]] : [])
  })
})

describe('grab, pay, proofs and disputes', () => {
  it('a grab from the hall opens the grabbed order', async () => {
    const { runner, toast, openOrder } = setup()
    await runner.run(order({ status: 'HALL_OPEN', viewerRole: '' }), 'GRAB')
    expect(toast.success).toHaveBeenCalledWith('抢单成功，进入订单群与客服、买家确认需求')
    expect(openOrder).toHaveBeenCalledWith('12')
  })

  it('a grab another provider won says so', async () => {
    const { runner, toast, openOrder, reload } = setup({ fail: new ApiError('订单已被其他大神接单', 409) })
    await runner.run(order({ status: 'HALL_OPEN', viewerRole: '' }), 'GRAB')
    expect(toast.error).toHaveBeenCalledWith('手慢了，这一单已经被抢走了')
    expect([openOrder.mock.calls.length, reload.mock.calls.length]).toEqual([0, 1])
  })

  it('pays through the fund password prompt', async () => {
    const { runner, dispatch, toast } = setup()
    const paid = runner.run(order({ status: 'PENDING_PAYMENT', viewerRole: 'BUYER' }), 'PAY')
    await vi.waitFor(() => expect(runner.payPrompt.value).toEqual({ title: '支付服务订单', subtitle: '订单金额 66.00 金豆，完成服务后按规则结算给大神' }))
    await runner.submitPay('123456')
    expect(await paid).toBe(true)
    expect(dispatch.pay).toHaveBeenCalledWith('12', '123456')
    expect([toast.success.mock.calls[0][0], runner.payPrompt.value]).toEqual(['订单已支付，等待大神接单', null])
  })

  it.each([
    ['goes to the wallet', true, 1],
    ['stays', false, 0],
  ])('without a fund password no prompt opens; the buyer who is offered the wallet %s', async (_, answer, opened) => {
    const { runner, asked, dispatch, closeSheet } = setup({ fundPasswordSet: false, answer })
    const walletEvents = []
    const onWallet = (event) => walletEvents.push(event.detail)
    window.addEventListener('zq:open-wallet', onWallet)
    expect(await runner.run(order({ status: 'PENDING_PAYMENT', viewerRole: 'BUYER' }), 'PAY')).toBe(false)
    window.removeEventListener('zq:open-wallet', onWallet)
    expect(asked.map((q) => [q.title, q.confirmText])).toEqual([['请先开通钱包并设置资金密码', '前往钱包']])
    expect([runner.payPrompt.value, dispatch.pay.mock.calls.length]).toEqual([null, 0])
    expect([walletEvents.length, closeSheet.mock.calls.length]).toEqual([opened, opened])
  })

  it('a payment whose answer was lost is said as unknown, never as a failure, and a retry only confirms it', async () => {
    const { runner, toast } = setup({ fail: Object.assign(new ApiError('x'), { outcomeUnknown: true }) })
    const paid = runner.run(order({ status: 'PENDING_PAYMENT', viewerRole: 'BUYER' }), 'PAY')
    await vi.waitFor(() => expect(runner.payPrompt.value).not.toBe(null))
    await runner.submitPay('123456')
    expect(await paid).toBe(false)
    expect(toast.warning.mock.calls[0][0]).toMatch(/结果待确认.*不会重复扣款/)
    expect(toast.error).not.toHaveBeenCalled()
  })

  it('keeps the prompt while a payment runs, then a refusal says its reason, reads the order again and ends the prompt', async () => {
    const { runner, dispatch, toast, reload } = setup()
    let refuse
    dispatch.pay.mockImplementationOnce(() => new Promise((resolve, reject) => (refuse = reject)))
    const paid = runner.run(order({ status: 'PENDING_PAYMENT', viewerRole: 'BUYER' }), 'PAY')
    await vi.waitFor(() => expect(runner.payPrompt.value).not.toBe(null))
    const submitted = runner.submitPay('123456')
    await runner.submitPay('123456')
    runner.cancelPay()
    expect([runner.payPrompt.value !== null, runner.running.value, dispatch.pay.mock.calls.length]).toEqual([true, 'PAY', 1])
    refuse(new ApiError('资金密码错误', 400))
    await submitted
    expect(await paid).toBe(false)
    expect([toast.error.mock.calls[0][0], reload.mock.calls.length, runner.payPrompt.value, runner.running.value]).toEqual(['资金密码错误', 1, null, ''])
  })

  it.each([
    ['ACCEPTED with the start proof', { status: 'ACCEPTED', proofs: [{ kind: 'LOGIN' }, { kind: 'FINISH' }] }, null, '开始服务后再上传结单截图'],
    ['IN_SERVICE with both', { status: 'IN_SERVICE', proofs: [{ kind: 'LOGIN' }, { kind: 'FINISH' }] }, null, '开始和完成凭证都已上传，可以直接申请结单'],
    ['IN_SERVICE without the finish', { status: 'IN_SERVICE', proofs: [{ kind: 'LOGIN' }] }, 'FINISH', null],
  ])('proof: %s', async (_, fields, kind, info) => {
    const proof = vi.fn(async () => true)
    const { runner, toast, reload } = setup({ dialogs: openers({ proof }) })
    await runner.run(order(fields), 'PROOF')
    expect(proof.mock.calls.map((call) => call[1])).toEqual(kind ? [kind] : [])
    expect(toast.info.mock.calls.map((call) => call[0])).toEqual(info ? [info] : [])
    expect(reload).toHaveBeenCalledTimes(kind ? 1 : 0)
  })

  it("withdraws a dispute with the reason and the dispute's version", async () => {
    const { runner, repository, asked, toast } = setup()
    await runner.run(order({ status: 'DISPUTE', dispute: { id: '88', version: 2, canCancel: true } }), 'CANCEL_DISPUTE')
    expect(asked[0]).toMatchObject({ title: '撤回纠纷', confirmText: '下一步', maxLength: 500 })
    expect(repository.cancelDispute).toHaveBeenCalledWith('88', { reason: '不想要了', version: 2 })
    expect(toast.success).toHaveBeenCalledWith('已撤回，订单恢复到纠纷前状态')
  })
})

describe("a split member's answers", () => {
  const member = (slotStatus) =>
    order({
      status: 'ACCEPTED',
      viewerRole: 'MEMBER',
      split: { viewerRole: 'MEMBER', viewerSlotNo: 2, viewerSlotStatus: slotStatus, slots: [{ slotNo: 2, status: slotStatus, percent: 20 }] },
    })

  it.each([
    ['accepting an invitation', 'SPLIT_ACCEPT', 'INVITED', '接受分份', false, 'acceptSplit', '已接受，记得上传开始截图', false],
    ['rejecting it', 'SPLIT_REJECT', 'INVITED', '拒绝分份', true, 'rejectSplit', '已拒绝', true],
    ['leaving an accepted part', 'SPLIT_REJECT', 'ACCEPTED', '退出分份', true, 'rejectSplit', '已退出分份', true],
  ])('%s', async (_, action, slotStatus, title, danger, call, success, back) => {
    const { runner, repository, toast, asked, reload, goBack } = setup()
    expect(await runner.run(member(slotStatus), action)).toBe(true)
    expect(asked.map((q) => [q.title, q.danger])).toEqual([[title, danger]])
    expect(repository[call]).toHaveBeenCalledWith('12', 2)
    expect(toast.success).toHaveBeenCalledWith(success)
    expect([goBack.mock.calls.length, reload.mock.calls.length]).toEqual(back ? [1, 0] : [0, 1])
  })

  it('stays on the sheet and reloads after a refusal', async () => {
    const { runner, toast, reload, goBack } = setup({ fail: new ApiError('分份已被收回', 409) })
    expect(await runner.run(member('INVITED'), 'SPLIT_REJECT')).toBe(false)
    expect(toast.error).toHaveBeenCalledWith('分份已被收回')
    expect([goBack.mock.calls.length, reload.mock.calls.length]).toEqual([0, 1])
  })
})

describe('no action ends in nothing', () => {
  it('every action the guides offer has a handler, and an unknown one is an error', async () => {
    const { runner } = setup()
    expect(Object.values(OrderAction).filter((action) => !runner.handles(action))).toEqual([])
    await expect(runner.run(order(), 'NOT_AN_ACTION')).rejects.toThrow(/NOT_AN_ACTION/)
  })

  it('refuses a runner missing a dialog opener', () => {
    expect(() => setup({ dialogs: { review: vi.fn(), proof: vi.fn() } })).toThrow(/dispute/)
  })

  it.each([
    ['REVIEW', 'review', { status: 'REVIEW', viewerRole: 'BUYER' }],
    ['DISPUTE', 'dispute', { status: 'ACCEPTED' }],
  ])('%s opens its dialog and reloads after it changed the order', async (action, opener, fields) => {
    const dialogs = openers()
    const { runner, reload } = setup({ dialogs })
    expect(await runner.run(order(fields), action)).toBe(true)
    expect(dialogs[opener]).toHaveBeenCalledTimes(1)
    expect(reload).toHaveBeenCalledTimes(1)
  })

  it("a runner's own dialogs open without being handed any", async () => {
    const runner = useOrderActionRunner({ repository: {}, toast: { info: vi.fn() }, confirmDialog: {} })
    const opened = runner.run(order({ status: 'IN_SERVICE', proofs: [{ kind: 'LOGIN' }] }), 'PROOF')
    expect(runner.dialogs.current.value).toMatchObject({ kind: 'proof', proofKind: 'FINISH' })
    runner.dialogs.close(false)
    expect(await opened).toBe(false)
  })
})
