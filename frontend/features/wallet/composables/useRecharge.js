/*
 * A recharge: channels and rules loaded together, the amount checked against the limits,
 * the payment order created and its QR drawn, then the wait. A wait that timed out leaves
 * the manual re-check; closing while paying stops the wait and checks the order once, so a
 * payment made meanwhile is still reported.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { formatBeanCents, formatCents } from '../../../shared/format/money.js'
import { useAmountInput } from '../../../shared/composables/useAmountInput.js'
import { PAYMENT_TIMEOUT_CODE, isAbort, waitForPayment } from '../paymentWait.js'

export const QUICK_AMOUNTS = Object.freeze([5000, 10000, 20000, 50000])
export const NO_CHANNEL_TEXT = '后台暂未配置可用充值通道'
export const TIMEOUT_HINT = '等待超时，如已完成支付请点「我已支付，刷新结果」'

export function rechargeLimitText(rules) {
  return `单笔 ${formatCents(rules.rechargeMinCents)}–${formatBeanCents(rules.rechargeMaxCents)}，日限 ${formatBeanCents(rules.rechargeDailyMaxCents)}`
}

export function validateRecharge(cents, rules) {
  if (cents === null || cents <= 0) return '请输入有效充值金额'
  if (cents < rules.rechargeMinCents || (rules.rechargeMaxCents > 0 && cents > rules.rechargeMaxCents)) return rechargeLimitText(rules)
  return ''
}

// drawQr(text) resolves to an image address; wait options go to waitForPayment.
export function useRecharge({ repository, notify, drawQr, waitOptions = {} }) {
  const phase = ref('loading') // loading | form | creating | paying | timeout | done | closed
  const channels = shallowRef([])
  const channel = ref('')
  const rules = shallowRef(null)
  const amount = useAmountInput()
  const error = ref('')
  const order = shallowRef(null)
  const qrImage = ref('')
  const checking = ref(false)
  let controller = null

  const limitText = computed(() => (rules.value ? rechargeLimitText(rules.value) : ''))

  // false when the dialog has nothing to offer and should close.
  async function load() {
    try {
      const [list, loaded] = await Promise.all([repository.loadRechargeChannels(), repository.loadRules()])
      if (list.length === 0) {
        notify.warning(NO_CHANNEL_TEXT)
        return false
      }
      channels.value = list
      channel.value = list[0].code
      rules.value = loaded
      phase.value = 'form'
      return true
    } catch (failure) {
      notify.error(errorMessage(failure, '获取充值通道失败'))
      return false
    }
  }

  function finishPaid() {
    phase.value = 'done'
    notify.success('充值成功')
  }

  async function wait() {
    controller = new AbortController()
    try {
      await waitForPayment(() => repository.loadRechargeOrder(order.value.orderNo), { signal: controller.signal, ...waitOptions })
      finishPaid()
      return true
    } catch (failure) {
      if (isAbort(failure)) return false
      if (failure?.code === PAYMENT_TIMEOUT_CODE) {
        phase.value = 'timeout'
        error.value = TIMEOUT_HINT
      } else {
        phase.value = 'form'
        error.value = errorMessage(failure, '查询充值结果失败')
      }
      return false
    } finally {
      controller = null
    }
  }

  // Resolves true when the order was paid.
  async function submit() {
    if (phase.value !== 'form') return false
    error.value = validateRecharge(amount.cents.value, rules.value)
    if (error.value) return false
    phase.value = 'creating'
    try {
      const created = await repository.createRecharge(amount.cents.value, channel.value)
      const qrText = created.qrCode || created.payPageUrl
      if (!qrText) throw new Error('当前服务端暂不支持电脑端扫码支付')
      try {
        qrImage.value = await drawQr(qrText)
      } catch {
        throw new Error('支付二维码生成失败，请重试')
      }
      order.value = created
      phase.value = 'paying'
    } catch (failure) {
      phase.value = 'form'
      error.value = errorMessage(failure, '创建充值订单失败')
      return false
    }
    return wait()
  }

  // "我已支付，刷新结果"
  async function recheck() {
    if (!order.value || checking.value) return false
    checking.value = true
    try {
      const current = await repository.loadRechargeOrder(order.value.orderNo)
      if (current.status === 'paid') {
        finishPaid()
        return true
      }
      error.value = current.status === 'pending' ? '暂未确认到账，请完成支付后再刷新' : `充值订单状态异常（${current.status}）`
      return false
    } catch (failure) {
      error.value = errorMessage(failure, '查询充值结果失败')
      return false
    } finally {
      checking.value = false
    }
  }

  // Closing: a running wait stops; an order under way is checked once. Resolves true when paid.
  async function close() {
    const underWay = phase.value === 'paying' || phase.value === 'timeout'
    controller?.abort()
    if (!underWay) {
      phase.value = 'closed'
      return false
    }
    let paid
    try {
      paid = (await repository.loadRechargeOrder(order.value.orderNo)).status === 'paid'
    } catch {
      paid = false
    }
    phase.value = 'closed'
    if (paid) notify.success('充值成功')
    else notify.info('已取消支付')
    return paid
  }

  return { phase, channels, channel, rules, amount, error, order, qrImage, checking, limitText, load, submit, recheck, close }
}
