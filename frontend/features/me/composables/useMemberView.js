/*
 * The membership page: configuration, status, channels and the provider entitlement loaded
 * together; the shown tier and its plans; the purchase dialog; the balance path (fund
 * password, order, payment; a payment whose answer was lost is said to be unknown, kept by
 * the window's money moves past this page, looked up before the plans are offered again,
 * and paid again under the same order number, which the server takes once); the QR path
 * with its wait of the dialog's 300 s, the manual re-check and the cancel; the agreement
 * pages.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { currentUser } from '../../../session/currentUser.js'
import { UNKNOWN_OUTCOME_TEXT, moneyMoves } from '../../../session/requestIds.js'
import { PAYMENT_WAIT_MS } from '../../../shared/payments/paymentWait.js'
import { qrTextOf, useQrPayment } from '../../../shared/payments/qrPayment.js'
import { MemberFallback } from '../memberRepository.js'
import { MemberChannel, plansOfTier } from '../membership.js'

export const MemberTexts = Object.freeze({
  noConfig: '暂无权益配置，点击重试',
  entitlementFailed: '大神服务权益暂时无法获取，请稍后重试',
  noPlan: '当前档位暂无可用套餐',
  noChannel: '当前平台暂无可用支付方式',
  youthAction: '开通权益',
  balancePrompt: '验证后将从消费账户扣除金豆并立即开通权益',
  paid: '权益已开通',
  noQr: '当前服务端暂不支持电脑端扫码支付',
  qrFailed: '二维码生成失败，请取消后重试',
  timeout: '等待超时，如已完成支付请点击刷新结果',
  stillPending: '暂未确认到支付结果，请完成支付后再刷新',
  failed: '开通权益失败',
  legalFailed: '获取协议内容失败',
})

export const AGREEMENTS = Object.freeze([
  { key: 'member_service_agreement', label: '《权益服务协议》', title: '权益服务协议' },
  { key: 'user_agreement', label: '《用户协议》', title: '用户协议' },
  { key: 'privacy_policy', label: '《隐私政策》', title: '隐私政策' },
])

// The account's balance payments, per plan, with the order number as what makes a repeat safe.
export const memberPayments = () => moneyMoves('memberBalance', { account: currentUser.activeUserId() })

/**
 * repository: memberRepository; notify: toast; blocks(action): the youth guard (true when
 * it refused); emit: the page's ("paid"); drawQr(text) -> image address; loadPage(key) ->
 * { title, contentHtml }; now(): the clock of the QR deadline; payments: the balance
 * payments kept past the page.
 */
export function useMemberView({
  repository,
  notify,
  blocks = () => false,
  emit = () => {},
  drawQr,
  loadPage,
  now = () => Date.now(),
  payments = memberPayments(),
}) {
  const loading = ref(false)
  const loaded = ref(false)
  const loadError = ref('')
  const levels = shallowRef([])
  const rawPlans = shallowRef([])
  const status = shallowRef({ vipLevel: 0, vipActive: false, vipExpireTime: null, firstPurchaseEligible: false })
  const channels = shallowRef([])
  const channelsError = ref('')
  const entitlement = shallowRef(null)
  const entitlementError = ref('')
  const shownLevel = ref(1)

  // { plan, channel } while the purchase dialog shows.
  const purchasing = shallowRef(null)
  // The plan whose balance payment asks for the fund password.
  const prompting = shallowRef(null)
  const paying = ref(false)
  // { plan, channel, order, image, deadline, phase: 'waiting' | 'timeout', error, checking } while the QR dialog shows.
  const qr = shallowRef(null)
  // { key, title, status: 'loading' | 'ready' | 'error', html, error } while an agreement shows.
  const legal = shallowRef(null)

  const session = useQrPayment({
    loadOrder: (orderNo) => repository.loadOrder(orderNo),
    waitFor: (order, signal) => repository.waitForOrder(order.orderNo, { signal }),
    drawQr: (text) => drawQr(text),
    texts: {
      noQr: MemberTexts.noQr,
      qrFailed: MemberTexts.qrFailed,
      pending: MemberTexts.stillPending,
      status: (status) => `权益订单状态异常（${status}）`,
      checkFailed: MemberFallback.order,
    },
  })

  const plans = computed(() => rawPlans.value.map((plan) => ({ ...plan, firstPurchase: status.value.firstPurchaseEligible })))
  const shownPlans = computed(() => plansOfTier(plans.value, shownLevel.value))
  const tierLevels = computed(() => levels.value.map((item) => item.level))
  const renewing = computed(() => status.value.vipActive)

  function startingTier() {
    const wanted = Math.max(1, status.value.vipLevel)
    const known = tierLevels.value
    if (!known.length || known.includes(wanted)) return wanted
    return known.reduce((best, level) => (Math.abs(level - wanted) < Math.abs(best - wanted) ? level : best), known[0])
  }

  // Balance orders whose payment answer was lost: a paid one is forgotten (true), as is one
  // the server closed; one still pending is paid again under its number next time.
  async function resolvePending() {
    let paid = false
    for (const { key, details } of payments.pendingAll()) {
      try {
        const order = await repository.loadOrder(details.orderNo)
        if (order.status === 'pending') continue
        payments.settle(null, key)
        paid ||= order.status === 'paid'
      } catch {
        // still unknown
      }
    }
    return paid
  }

  async function load() {
    loading.value = true
    loadError.value = ''
    // Found paid: the prompt of its plan is not offered again.
    if (await resolvePending()) {
      prompting.value = null
      notify.success(MemberTexts.paid)
      emit('paid')
    }
    const [config, me, payChannels, rights] = await Promise.allSettled([
      repository.loadConfig(),
      repository.loadStatus(),
      repository.loadChannels(),
      repository.loadEntitlement(),
    ])
    loading.value = false
    if (me.status === 'fulfilled') status.value = me.value
    else notify.error(errorMessage(me.reason, MemberFallback.me))
    if (payChannels.status === 'fulfilled') {
      channels.value = payChannels.value
      channelsError.value = ''
    } else {
      channelsError.value = errorMessage(payChannels.reason, MemberFallback.channels)
    }
    if (rights.status === 'fulfilled') {
      entitlement.value = rights.value
      entitlementError.value = ''
    } else {
      entitlementError.value = MemberTexts.entitlementFailed
    }
    if (config.status === 'fulfilled') {
      levels.value = config.value.levels
      rawPlans.value = config.value.plans
      if (!loaded.value) shownLevel.value = startingTier()
      loaded.value = true
    } else if (!loaded.value) {
      loadError.value = errorMessage(config.reason, MemberFallback.config)
    } else {
      notify.error(errorMessage(config.reason, MemberFallback.config))
    }
  }

  // ---- tiers ----

  function selectTier(level) {
    if (tierLevels.value.includes(level)) shownLevel.value = level
  }

  // ---- purchase ----

  function openPurchase(plan = shownPlans.value[0]) {
    if (blocks(MemberTexts.youthAction)) return false
    if (!plan) {
      notify.warning(MemberTexts.noPlan)
      return false
    }
    if (!channels.value.length) {
      notify.warning(channelsError.value || MemberTexts.noChannel)
      return false
    }
    purchasing.value = { plan, channel: channels.value[0].code }
    return true
  }

  const chooseChannel = (code) => {
    if (purchasing.value && channels.value.some((item) => item.code === code)) purchasing.value = { ...purchasing.value, channel: code }
  }
  const closePurchase = () => (purchasing.value = null)

  async function confirmPurchase() {
    const chosen = purchasing.value
    if (!chosen) return
    purchasing.value = null
    if (chosen.channel === MemberChannel.balance) {
      prompting.value = chosen.plan
      return
    }
    await startQr(chosen)
  }

  async function succeeded() {
    notify.success(MemberTexts.paid)
    emit('paid')
    await load()
  }

  // The fund password came: the plan's order (kept from an attempt whose answer was lost)
  // is paid. A lost answer is looked up; still unknown, it is said so and the status reloads.
  async function payByBalance(fundPassword) {
    const plan = prompting.value
    if (!plan || paying.value) return
    paying.value = true
    try {
      const orderNo =
        payments.pending(plan.id)?.details.orderNo ?? (await repository.createOrder({ planId: plan.id, payChannel: MemberChannel.balance })).orderNo
      await payments.run(plan.id, () => repository.payByBalance({ orderNo, fundPassword }), { details: { orderNo } })
      prompting.value = null
      await succeeded()
    } catch (failure) {
      if (!failure?.outcomeUnknown) {
        notify.error(errorMessage(failure, MemberTexts.failed))
        return
      }
      if (await resolvePending()) {
        prompting.value = null
        await succeeded()
        return
      }
      notify.warning(UNKNOWN_OUTCOME_TEXT)
      await load()
    } finally {
      paying.value = false
    }
  }

  const cancelPrompt = () => {
    if (!paying.value) prompting.value = null
  }

  // ---- QR ----

  async function startQr({ plan, channel }) {
    let order
    try {
      order = await repository.createOrder({ planId: plan.id, payChannel: channel })
    } catch (failure) {
      notify.error(errorMessage(failure, MemberTexts.failed))
      return
    }
    if (!qrTextOf(order)) {
      notify.error(MemberTexts.noQr)
      return
    }
    // The dialog shows at once; a code that could not be drawn is said inside it.
    qr.value = { plan, channel, order, image: '', deadline: now() + PAYMENT_WAIT_MS, phase: 'waiting', error: '', checking: false }
    try {
      await session.show(order)
      updateQr(order, { image: session.image.value })
    } catch (failure) {
      updateQr(order, { error: failure.message })
    }
    await waitQr(order)
  }

  const updateQr = (order, changes) => {
    if (qr.value?.order === order) qr.value = { ...qr.value, ...changes }
  }

  async function waitQr(order) {
    const outcome = await session.wait()
    if (outcome.paid) {
      if (qr.value?.order !== order) return
      qr.value = null
      await succeeded()
    } else if (outcome.timeout) updateQr(order, { phase: 'timeout', error: MemberTexts.timeout })
    else if (outcome.failure) updateQr(order, { phase: 'timeout', error: errorMessage(outcome.failure, MemberTexts.failed) })
  }

  // "我已支付，刷新结果"
  async function recheck() {
    const current = qr.value
    if (!current || current.checking) return
    updateQr(current.order, { checking: true })
    const outcome = await session.recheck()
    updateQr(current.order, { checking: false })
    if (!outcome) return
    if (!outcome.paid) return updateQr(current.order, { error: outcome.message })
    qr.value = null
    await succeeded()
  }

  // "取消支付" and every close: the wait stops; an order paid meanwhile still counts.
  async function cancelQr() {
    if (!qr.value) return
    qr.value = null
    if (await session.close()) await succeeded()
    else notify.info(MemberFallback.cancelled)
  }

  // ---- agreements ----

  async function openLegal(key) {
    const agreement = AGREEMENTS.find((item) => item.key === key)
    if (!agreement) return
    legal.value = { key, title: agreement.title, status: 'loading', html: '', error: '' }
    try {
      const page = await loadPage(key)
      if (legal.value?.key !== key) return
      legal.value = { key, title: page.title || agreement.title, status: 'ready', html: page.contentHtml, error: '' }
    } catch (failure) {
      if (legal.value?.key === key) legal.value = { ...legal.value, status: 'error', error: errorMessage(failure, MemberTexts.legalFailed) }
    }
  }
  const closeLegal = () => (legal.value = null)

  function dispose() {
    session.stop()
  }

  return {
    loading,
    loaded,
    loadError,
    levels,
    plans,
    status,
    channels,
    entitlement,
    entitlementError,
    shownLevel,
    shownPlans,
    renewing,
    purchasing,
    prompting,
    paying,
    qr,
    legal,
    load,
    selectTier,
    openPurchase,
    chooseChannel,
    closePurchase,
    confirmPurchase,
    payByBalance,
    cancelPrompt,
    recheck,
    cancelQr,
    openLegal,
    closeLegal,
    dispose,
  }
}
