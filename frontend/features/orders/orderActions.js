/*
 * Running an order's actions, the same from the detail sheet and the provider's list:
 * confirmations, the fund password for paying, the dialogs for reviews, disputes and
 * proofs, the texts of each outcome, the reload after each, and the limit question of
 * 4291-4293 that leads to the provider desk's membership view.
 *
 * The review, dispute and proof dialogs are the runner's own (useOrderDialogs, drawn by
 * OrderActionHost), so every place that runs an action opens the same dialogs. Every
 * action has a handler: an unknown one, or a runner without an opener, is an error.
 */
import { computed, ref } from 'vue'
import { OPEN_PROVIDER_DESK_EVENT, OPEN_WALLET_EVENT, SERVICE_ORDERS_CHANGED_EVENT, raisePageEvent } from '../../app/events.js'
import { toast as appToast } from '../../app/ui/toast.js'
import { errorMessage } from '../../api/envelope.js'
import { useWorkbenchDialog } from '../../shared/components/WorkbenchDialog/useWorkbenchDialog.js'
import { formatBeanCents } from '../../shared/format/money.js'
import { YouthAction, youthModeGuard } from '../../session/youthMode/youthModeGuard.js'
import { dispatchRepository } from './dispatchRepository.js'
import { OrderAction } from './orderGuides.js'
import { missingProofKind, proofKindsOf, proofLabel } from './proofKinds.js'
import { ServiceOrderFallback, serviceOrderRepository } from './serviceOrderRepository.js'
import { readyToPay } from './walletGate.js'
import { assertDialogOpeners, useOrderDialogs } from './composables/useOrderDialogs.js'
import { useServiceOrderPay } from './composables/useServiceOrderPay.js'

export const LIMIT_CODES = Object.freeze({ 4291: '同时接单已达上限', 4292: '开通权益后才能接单', 4293: '权益等级不足' })

// Actions that ask first: title, message, confirm text, danger, success text.
export const CONFIRMED_ACTIONS = Object.freeze({
  REJECT: {
    title: '拒绝接单',
    message: '拒绝后订单金额会全额退回老板，并计入你的主动取消率；超过考核阈值会被暂停接单。手上订单已达同时接单上限时拒单不计入。确定拒绝这一单？',
    confirmText: '确定拒绝',
    danger: true,
    success: '已拒绝接单，订单金额将退回老板',
  },
  SUBMIT: {
    title: '申请结单',
    message: '提交后老板核对确认，超时系统会自动确认并结算。确定提交？',
    confirmText: '确定提交',
    danger: false,
    success: '已提交，等老板确认',
  },
  CONFIRM: {
    title: '确认完成',
    message: '确认后订单会结算给大神，订单群随之解散，且不能再发起纠纷。确定服务已完成？',
    confirmText: '确定确认',
    danger: false,
    success: '已确认完成，款项将结算给大神',
  },
  CANCEL: { title: '取消订单', message: '取消后订单金额会原路退回，确定取消？', confirmText: '确定取消', danger: true, success: '订单已取消' },
})

const IMMEDIATE_SUCCESS = Object.freeze({ ACCEPT: '已接单，记得上传服务凭证', START: '已开始服务' })

// A split member's answers: accepting an invitation, rejecting it, or leaving an accepted part.
export const SPLIT_ANSWERS = Object.freeze({
  accept: {
    title: '接受分份',
    message: '接受后你需要上传自己的开始和完单截图，订单完成后按约定比例分成；开始服务后不能再退出。确定接受？',
    confirmText: '确定接受',
    success: '已接受，记得上传开始截图',
  },
  leave: { title: '退出分份', message: '退出后这份会回到主接单人手里，由他重新安排。确定退出？', confirmText: '确定退出', success: '已退出分份' },
  reject: { title: '拒绝分份', message: '拒绝后这份会回到主接单人手里。确定拒绝？', confirmText: '确定拒绝', success: '已拒绝' },
})

// Which answer SPLIT_REJECT is: leaving once the part was accepted, else rejecting the invitation.
export const splitRejectKind = (order) => (order.split?.viewerSlotStatus === 'ACCEPTED' ? 'leave' : 'reject')

export const GrabText = Object.freeze({
  success: '抢单成功，请尽快联系买家',
  successFromHall: '抢单成功，进入订单群与客服、买家确认需求',
  lost: '手慢了，这一单已经被抢走了',
})

export const PAY_TITLE = '支付服务订单'
export const PAID_TEXT = '订单已支付，等待大神接单'

export function payPromptFor(order) {
  return { title: PAY_TITLE, subtitle: `订单金额 ${formatBeanCents(order.totalCents)}，完成服务后按规则结算给大神` }
}

// The text when the proof action finds nothing missing.
export function nothingMissingText(order) {
  return order.status === 'ACCEPTED' ? `开始服务后再上传${proofLabel(proofKindsOf(order).finish)}` : '开始和完成凭证都已上传，可以直接申请结单'
}

const isLimitFailure = (failure) => Object.hasOwn(LIMIT_CODES, failure?.code)

/**
 * options:
 *   reload(order)        what to load again after an action (the sheet's order, the list)
 *   from                 'hall' when grabbing from the hall
 *   openOrder(orderId)   opens the order sheet (a grab from the hall)
 *   closeSheet()         closes the sheet the runner serves, before the desk opens
 *   goBack()             leaves the sheet after a split member left or rejected their part
 *   dialogs              the review, dispute and proof openers (else the runner's own)
 *   repository, dispatch, security, toast, youth, confirmDialog: injectable for tests
 */
export function useOrderActionRunner(options = {}) {
  const {
    reload = () => {},
    from = '',
    openOrder = () => {},
    closeSheet = () => {},
    goBack = () => {},
    repository = serviceOrderRepository,
    dispatch = dispatchRepository,
    security,
    toast = appToast,
    youth = youthModeGuard,
    confirmDialog = useWorkbenchDialog(),
  } = options
  const dialogs = assertDialogOpeners(options.dialogs ?? useOrderDialogs({ repository }))
  const running = ref('')
  // The fund password step is the one service-order pay; `pay` answers once its prompt
  // closes. A refusal ends the prompt; a lost answer closes it too, after the order was read
  // again, and the next payment of the order confirms the first under its request id.
  const payment = useServiceOrderPay({
    pay: (order, password) => dispatch.pay(order.id, password),
    notify: toast,
    fallback: '支付服务订单失败',
    onPaid: async (_, order) => {
      toast.success(PAID_TEXT)
      await reload(order)
      closePay(true)
    },
    onRefused: (_, order) => afterPay(order),
    onUnknown: (order) => afterPay(order),
  })
  // { title, subtitle } while the prompt is open.
  const payPrompt = computed(() => (payment.target.value ? payPromptFor(payment.target.value) : null))
  let payDone = null

  function changed(order) {
    raisePageEvent(SERVICE_ORDERS_CHANGED_EVENT, { orderId: order.id })
  }

  async function afterFailure(order, failure, fallback = ServiceOrderFallback.action) {
    if (isLimitFailure(failure)) await askForMembership(failure)
    else toast.error(errorMessage(failure, fallback))
    await reload(order)
  }

  async function askForMembership(failure) {
    const go = await confirmDialog.confirm({
      title: LIMIT_CODES[failure.code],
      message: failure.message,
      confirmText: '去开通权益',
      cancelText: '我知道了',
    })
    if (!go || youth.blocks(YouthAction.buyMembership)) return
    closeSheet()
    raisePageEvent(OPEN_PROVIDER_DESK_EVENT, { section: 'contract', contractView: 'membership' })
  }

  // One action at a time; `work` returns the success text (or '' to stay silent) and
  // throws on failure. Answers true when the order changed.
  async function attempt(order, action, work, onFailure = (failure) => afterFailure(order, failure)) {
    running.value = action
    try {
      const success = await work()
      if (success) toast.success(success)
      changed(order)
      await reload(order)
      return true
    } catch (failure) {
      await onFailure(failure)
      return false
    } finally {
      running.value = ''
    }
  }

  const act = (order, action, success, extra = {}) =>
    attempt(order, action, async () => {
      await repository.action(order.id, { action, version: order.version, ...extra })
      return success
    })

  async function byDialog(order, open) {
    const done = await open()
    if (!done) return false
    changed(order)
    await reload(order)
    return true
  }

  function grab(order) {
    return attempt(
      order,
      OrderAction.GRAB,
      async () => {
        const grabbed = await repository.grab(order.id, { version: order.version })
        if (from !== 'hall') return GrabText.success
        openOrder(grabbed?.id ?? order.id)
        return GrabText.successFromHall
      },
      async (failure) => {
        const message = errorMessage(failure, ServiceOrderFallback.grab)
        if (message.includes('已被其他大神接单')) {
          toast.error(GrabText.lost)
          await reload(order)
        } else {
          await afterFailure(order, failure, ServiceOrderFallback.grab)
        }
      },
    )
  }

  async function cancelDispute(order) {
    const dispute = order.dispute
    if (!dispute?.id) return false
    const reason = await confirmDialog.input({
      title: '撤回纠纷',
      placeholder: '请填写撤回原因，订单将恢复到纠纷前状态',
      confirmText: '下一步',
      maxLength: 500,
    })
    if (reason === null) return false
    return attempt(order, OrderAction.CANCEL_DISPUTE, async () => {
      await repository.cancelDispute(dispute.id, { reason, version: dispute.version })
      return '已撤回，订单恢复到纠纷前状态'
    })
  }

  // Accept, reject or leave a split part; the slot is the viewer's own.
  async function answerSplit(order, kind) {
    const slotNo = order.split?.viewerSlotNo
    if (slotNo === null || slotNo === undefined) return false
    const { success, ...question } = SPLIT_ANSWERS[kind]
    if (!(await confirmDialog.confirm({ ...question, danger: kind !== 'accept' }))) return false
    const accepting = kind === 'accept'
    running.value = accepting ? OrderAction.SPLIT_ACCEPT : OrderAction.SPLIT_REJECT
    try {
      if (accepting) await repository.acceptSplit(order.id, slotNo)
      else await repository.rejectSplit(order.id, slotNo)
    } catch (failure) {
      running.value = ''
      await afterFailure(order, failure, accepting ? ServiceOrderFallback.acceptSplit : ServiceOrderFallback.rejectSplit)
      return false
    }
    running.value = ''
    toast.success(success)
    changed(order)
    if (accepting) await reload(order)
    else goBack()
    return true
  }

  // Without a fund password the wallet is offered instead of the prompt.
  async function pay(order) {
    const openWallet = () => {
      closeSheet()
      raisePageEvent(OPEN_WALLET_EVENT, { action: null })
    }
    if (!(await readyToPay({ security, ask: confirmDialog.confirm, openWallet }))) return false
    payment.ask(order)
    return new Promise((resolve) => (payDone = resolve))
  }

  function closePay(result) {
    const done = payDone
    payDone = null
    payment.target.value = null
    done?.(result)
  }

  async function afterPay(order) {
    await reload(order)
    closePay(false)
  }

  async function submitPay(password) {
    if (!payment.target.value || running.value) return
    running.value = OrderAction.PAY
    try {
      await payment.submit(password)
    } finally {
      running.value = ''
    }
  }

  const cancelPay = () => payment.cancel() && closePay(false)

  function proof(order) {
    const kind = missingProofKind(order)
    if (!kind) {
      toast.info(nothingMissingText(order))
      return false
    }
    return byDialog(order, () => dialogs.proof(order, kind))
  }

  // Each action's handler; the confirmed and immediate ones share `act`.
  const handlers = {
    [OrderAction.PAY]: pay,
    [OrderAction.GRAB]: grab,
    [OrderAction.CANCEL_DISPUTE]: cancelDispute,
    [OrderAction.SPLIT_ACCEPT]: (order) => answerSplit(order, 'accept'),
    [OrderAction.SPLIT_REJECT]: (order) => answerSplit(order, splitRejectKind(order)),
    [OrderAction.REVIEW]: (order) => byDialog(order, () => dialogs.review(order)),
    [OrderAction.DISPUTE]: (order) => byDialog(order, () => dialogs.dispute(order)),
    [OrderAction.PROOF]: proof,
  }
  for (const [action, success] of Object.entries(IMMEDIATE_SUCCESS)) handlers[action] = (order) => act(order, action, success)
  for (const [action, { success, ...question }] of Object.entries(CONFIRMED_ACTIONS)) {
    handlers[action] = async (order) => ((await confirmDialog.confirm(question)) ? act(order, action, success) : false)
  }

  async function run(order, action) {
    if (!order || running.value) return false
    const handler = handlers[action]
    if (!handler) throw new Error(`no handler for order action ${action}`)
    return handler(order)
  }

  return { running, run, handles: (action) => Object.hasOwn(handlers, action), payPrompt, submitPay, cancelPay, confirmDialog, dialogs }
}
