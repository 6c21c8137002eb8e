/*
 * Paying a contract's deposit: the channels (the wallet's preferred one first), the fund
 * password, the payment order and its QR, then the wait. The wait is the wallet's: every
 * 2 s, at most 5 min, after which the dialog stays with a manual check; closing while
 * paying checks the order once more.
 */
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { formatCents } from '../../../shared/format/money.js'
import { PAYMENT_TIMEOUT_CODE, PREFERRED_PAY_CHANNEL, isAbort, waitForPayment } from '../../wallet/index.js'

export const DepositPayText = Object.freeze({
  noChannel: '暂未开放保证金在线缴纳，请联系平台客服',
  notRequired: '保证金已足额，无需再缴纳',
  noQr: '当前服务端暂不支持电脑端扫码支付',
  qrFailed: '支付二维码生成失败，请重试',
  paid: '保证金已缴纳',
  closed: '支付订单已关闭，如已付款请稍后刷新查看',
  pending: '暂未确认到账，请完成支付后再刷新',
  cancelled: '已取消支付',
})

export const payPrompt = (channel) => ({ wechat: '请使用微信扫码支付', alipay: '请使用支付宝扫码支付' })[channel] ?? '请使用微信 / 支付宝扫码支付'

export function paidMessage(order) {
  const excess = Number(order?.excessCents) || 0
  return excess > 0 ? `保证金已缴纳，其中 ${formatCents(excess)} 已无需缴纳，退回收益账户` : DepositPayText.paid
}

/*
 * deps: { repository, notify, drawQr(text) -> image address, contractNo, preferredChannel?,
 *         waitOptions? }
 * Resolves of submit, recheck and close: the settled message (for the host to show), or null.
 */
export function useDepositPay({ repository, notify, drawQr, contractNo, preferredChannel = PREFERRED_PAY_CHANNEL, waitOptions = {} }) {
  const phase = ref('loading') // loading | form | creating | paying | timeout | done | closed
  const channels = shallowRef([])
  const channel = ref('')
  const error = ref('')
  const order = shallowRef(null)
  const qrImage = ref('')
  const checking = ref(false)
  let controller = null

  // false when the dialog should close.
  async function load() {
    try {
      const list = await repository.payChannels()
      if (list.length === 0) {
        notify.warning(DepositPayText.noChannel)
        return false
      }
      const preferred = list.find((item) => item.code === preferredChannel)
      channels.value = preferred ? [preferred, ...list.filter((item) => item !== preferred)] : list
      channel.value = channels.value[0].code
      phase.value = 'form'
      return true
    } catch (failure) {
      notify.error(errorMessage(failure, '获取保证金支付通道失败'))
      return false
    }
  }

  // The host says it (the onboarding adds that services are open).
  function settle(message) {
    phase.value = 'done'
    return message
  }

  async function wait() {
    controller = new AbortController()
    try {
      const paid = await waitForPayment(() => repository.paymentState(order.value.orderNo), { signal: controller.signal, ...waitOptions })
      return settle(paidMessage(paid))
    } catch (failure) {
      if (isAbort(failure)) return null
      if (failure?.code === PAYMENT_TIMEOUT_CODE) {
        phase.value = 'timeout'
        error.value = DepositPayText.pending
      } else {
        phase.value = 'form'
        error.value = order.value ? DepositPayText.closed : errorMessage(failure, '查询保证金支付结果失败')
      }
      return null
    } finally {
      controller = null
    }
  }

  // After the fund password: the order, its QR and the wait.
  async function submit(fundPassword) {
    if (phase.value !== 'form') return null
    phase.value = 'creating'
    error.value = ''
    let created
    try {
      created = await repository.createPayment({ contractNo, payChannel: channel.value, fundPassword })
      if (!created.paymentRequired) return settle(DepositPayText.notRequired)
      const qrText = created.qrCode || created.payPageUrl
      if (!qrText) throw new Error(DepositPayText.noQr)
      try {
        qrImage.value = await drawQr(qrText)
      } catch {
        throw new Error(DepositPayText.qrFailed)
      }
    } catch (failure) {
      phase.value = 'form'
      error.value = errorMessage(failure, '创建保证金支付订单失败')
      return null
    }
    order.value = created
    phase.value = 'paying'
    return wait()
  }

  async function recheck() {
    if (!order.value || checking.value) return null
    checking.value = true
    try {
      const current = await repository.paymentState(order.value.orderNo)
      if (current.status === 'paid') return settle(paidMessage(current))
      error.value = current.status === 'pending' ? DepositPayText.pending : DepositPayText.closed
      return null
    } catch (failure) {
      error.value = errorMessage(failure, '查询保证金支付结果失败')
      return null
    } finally {
      checking.value = false
    }
  }

  // Every close stops the wait; an order under way is checked once.
  async function close() {
    const underWay = phase.value === 'paying' || phase.value === 'timeout'
    controller?.abort()
    if (!underWay) {
      phase.value = 'closed'
      return null
    }
    const current = await repository.paymentState(order.value.orderNo).catch(() => null)
    phase.value = 'closed'
    if (current?.status === 'paid') return paidMessage(current)
    notify.info(DepositPayText.cancelled)
    return null
  }

  return { phase, channels, channel, error, order, qrImage, checking, load, submit, recheck, close }
}
