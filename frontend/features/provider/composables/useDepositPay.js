/*
 * Paying a contract's deposit: the channels (the wallet's preferred one first), the fund
 * password, the payment order and its QR, then the wait. The wait is the wallet's: every
 * 2 s, at most 5 min, after which the dialog stays with a manual check; closing while
 * paying checks the order once more.
 */
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { formatCents } from '../../../shared/format/money.js'
import { useQrPayment } from '../../../shared/payments/qrPayment.js'
import { PREFERRED_PAY_CHANNEL } from '../../wallet/index.js'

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
  const session = useQrPayment({
    loadOrder: (orderNo) => repository.paymentState(orderNo),
    drawQr,
    waitOptions,
    texts: {
      noQr: DepositPayText.noQr,
      qrFailed: DepositPayText.qrFailed,
      pending: DepositPayText.pending,
      status: () => DepositPayText.closed,
      checkFailed: '查询保证金支付结果失败',
    },
  })
  const { order, image: qrImage, checking } = session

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
    const outcome = await session.wait()
    if (outcome.paid) return settle(paidMessage(outcome.paid))
    if (outcome.timeout) {
      phase.value = 'timeout'
      error.value = DepositPayText.pending
    } else if (outcome.failure) {
      // The order exists, so a refusal of the wait means it was closed.
      phase.value = 'form'
      error.value = DepositPayText.closed
    }
    return null
  }

  // After the fund password: the order, its QR and the wait.
  async function submit(fundPassword) {
    if (phase.value !== 'form') return null
    phase.value = 'creating'
    error.value = ''
    try {
      const created = await repository.createPayment({ contractNo, payChannel: channel.value, fundPassword })
      if (!created.paymentRequired) return settle(DepositPayText.notRequired)
      await session.show(created)
    } catch (failure) {
      phase.value = 'form'
      error.value = errorMessage(failure, '创建保证金支付订单失败')
      return null
    }
    phase.value = 'paying'
    return wait()
  }

  async function recheck() {
    const outcome = await session.recheck()
    if (!outcome) return null
    if (outcome.paid) return settle(paidMessage(outcome.paid))
    error.value = outcome.message
    return null
  }

  // Every close stops the wait; an order under way is checked once.
  async function close() {
    const underWay = phase.value === 'paying' || phase.value === 'timeout'
    if (!underWay) {
      session.stop()
      phase.value = 'closed'
      return null
    }
    const paid = await session.close()
    phase.value = 'closed'
    if (paid) return paidMessage(paid)
    notify.info(DepositPayText.cancelled)
    return null
  }

  return { phase, channels, channel, error, order, qrImage, checking, load, submit, recheck, close }
}
