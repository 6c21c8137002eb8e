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
import { useQrPayment } from '../../../shared/payments/qrPayment.js'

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
  const session = useQrPayment({
    loadOrder: (orderNo) => repository.loadRechargeOrder(orderNo),
    drawQr,
    waitOptions,
    texts: {
      noQr: '当前服务端暂不支持电脑端扫码支付',
      qrFailed: '支付二维码生成失败，请重试',
      pending: '暂未确认到账，请完成支付后再刷新',
      status: (status) => `充值订单状态异常（${status}）`,
      checkFailed: '查询充值结果失败',
    },
  })
  const { order, image: qrImage, checking } = session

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
    const outcome = await session.wait()
    if (outcome.paid) {
      finishPaid()
      return true
    }
    if (outcome.timeout) {
      phase.value = 'timeout'
      error.value = TIMEOUT_HINT
    } else if (outcome.failure) {
      phase.value = 'form'
      error.value = errorMessage(outcome.failure, '查询充值结果失败')
    }
    return false
  }

  // Resolves true when the order was paid.
  async function submit() {
    if (phase.value !== 'form') return false
    error.value = validateRecharge(amount.cents.value, rules.value)
    if (error.value) return false
    phase.value = 'creating'
    try {
      await session.show(await repository.createRecharge(amount.cents.value, channel.value))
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
    const outcome = await session.recheck()
    if (!outcome) return false
    if (outcome.paid) {
      finishPaid()
      return true
    }
    error.value = outcome.message
    return false
  }

  // Closing: a running wait stops; an order under way is checked once. Resolves true when paid.
  async function close() {
    const underWay = phase.value === 'paying' || phase.value === 'timeout'
    if (!underWay) {
      session.stop()
      phase.value = 'closed'
      return false
    }
    const paid = (await session.close()) !== null
    phase.value = 'closed'
    if (paid) notify.success('充值成功')
    else notify.info('已取消支付')
    return paid
  }

  return { phase, channels, channel, rules, amount, error, order, qrImage, checking, limitText, load, submit, recheck, close }
}
