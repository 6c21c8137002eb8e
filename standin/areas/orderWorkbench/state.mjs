// The order staff's side of service orders: each staff member's profile (reception status,
// scope, task limit, welcome and offline texts, each with a version), who is in charge of
// which dispatch order, the first-handling samples, the recorded orders taken once per
// caller and request id, and what a settlement pays the staff member and the buyer's
// referrer (whole cents, into their income ledgers; the relation is the referral store's).
import { WalletState } from '../wallet/service.mjs'
import { centsText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'
import { GAMES } from '../groups/state.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'

export const WORK_STATUSES = Object.freeze(['AVAILABLE', 'BUSY', 'OFFLINE'])
export const MESSAGE_MODES = Object.freeze(['PLATFORM', 'PERSONAL'])
export const PLATFORM_WELCOME = '你好，我是订单客服，你咨询的{服务}由我来跟进，说说你的需求吧～'
export const PLATFORM_OFFLINE_REPLY = '客服暂时离线，上线后会第一时间回复您。'
export const DEFAULT_WORKBENCH_SETTINGS = Object.freeze({
  staffCommissionBasisPoints: 300,
  referralRateBasisPoints: 700,
  customMinCents: 100,
  customMaxCents: 5_000_000,
})

// Orders the staff member still has in hand.
const ACTIVE = new Set(['PENDING_DISPATCH', 'HALL_OPEN', 'WAITING_ACCEPT', 'ACCEPTED', 'IN_SERVICE', 'SUBMITTED', 'DISPUTE'])
const DAY_MS = 24 * 3600 * 1000
const MONTH_MS = 30 * DAY_MS

// The platform's packages per game and service type (prices in whole cents); a package
// without zones serves every zone of its game.
const PLATFORM_PACKAGES = GAMES.flatMap((game) =>
  SERVICE_TYPES.flatMap((serviceType, t) =>
    [
      { name: serviceType === 'COMPANION' ? '开黑 1 小时' : '上分 1 局', cents: 3000, minutes: 60, term: '1 小时' },
      { name: serviceType === 'COMPANION' ? '开黑 3 小时' : '上分 3 局', cents: 8800, minutes: 180, term: '3 小时' },
    ].map((item, i) => ({
      id: `${game.id}${t + 1}${i + 1}`.padEnd(6, '0'),
      gameId: game.id,
      serviceType,
      packageName: item.name,
      priceCents: item.cents,
      durationMinutes: item.minutes,
      serviceSpec: item.term,
      groupId: String(t + 1),
      groupName: serviceType === 'COMPANION' ? '陪玩套餐' : '陪练套餐',
      zoneIds: i === 0 ? [] : game.zones.slice(0, 1).map((zone) => zone.id),
    })),
  ),
)
export const platformPackage = (id) => PLATFORM_PACKAGES.find((item) => item.id === id) ?? null

export function createOrderWorkbenchStore({ now, accounts, workspace, serviceOrders, wallet, chat, referral, security }) {
  let profiles // account id text -> profile
  let recorded // caller + request id -> { orderId, fingerprint }
  let samples // { staffId, seconds, at } of staff publishes
  let timeouts // { staffId, at } of system publishes
  let offlineReplies // staff + buyer -> server day of the last reply
  let settings

  function clear() {
    profiles = new Map()
    recorded = new Map()
    samples = []
    timeouts = []
    offlineReplies = new Map()
    settings = { ...DEFAULT_WORKBENCH_SETTINGS }
  }
  clear()

  const key = (account) => String(account.id)
  const isStaff = (account) => workspace.rolesOf(account).includes('ORDER_SERVICE')

  function profileOf(account) {
    const id = key(account)
    if (!profiles.has(id)) {
      profiles.set(id, {
        workStatus: 'AVAILABLE',
        version: 1,
        maxActiveTasks: 20,
        weight: 1,
        // null: every game and service type
        scopes: null,
        orderWelcomeMode: 'PLATFORM',
        orderWelcomeMessage: '',
        offlineReplyMode: 'PLATFORM',
        offlineReplyMessage: '',
      })
    }
    return profiles.get(id)
  }

  const scopesOf = (account) => profileOf(account).scopes ?? GAMES.flatMap((game) => SERVICE_TYPES.map((serviceType) => ({ gameId: game.id, serviceType })))
  const inScope = (account, order) => scopesOf(account).some((scope) => scope.gameId === order.gameId && scope.serviceType === order.serviceType)
  // The caller's charge: orders assigned to them or recorded by them, inside their scope.
  const inCharge = (account, order) => (order.csStaffId === key(account) || order.csRecordedBy === key(account)) && inScope(account, order)
  const activeCount = (account) => serviceOrders.records().filter((order) => order.csStaffId === key(account) && ACTIVE.has(order.status)).length

  function view(account) {
    const profile = profileOf(account)
    const effective = (mode, own, platform) => (mode === 'PERSONAL' && own ? own : platform)
    return {
      staffId: key(account),
      staffNo: `CS${key(account).padStart(4, '0')}`,
      nickname: account.nickname ?? '',
      avatar: account.avatar ?? '',
      workStatus: profile.workStatus,
      version: profile.version,
      activeTaskCount: activeCount(account),
      maxActiveTasks: profile.maxActiveTasks,
      weight: profile.weight,
      scopes: scopesOf(account).map((scope) => ({
        gameId: scope.gameId,
        gameName: GAMES.find((game) => game.id === scope.gameId)?.gameName ?? '',
        serviceType: scope.serviceType,
      })),
      orderWelcomeMode: profile.orderWelcomeMode,
      orderWelcomeMessage: profile.orderWelcomeMessage,
      platformWelcomeMessage: PLATFORM_WELCOME,
      effectiveWelcomeMessage: effective(profile.orderWelcomeMode, profile.orderWelcomeMessage, PLATFORM_WELCOME),
      offlineReplyMode: profile.offlineReplyMode,
      offlineReplyMessage: profile.offlineReplyMessage,
      platformOfflineReply: PLATFORM_OFFLINE_REPLY,
      effectiveOfflineReply: effective(profile.offlineReplyMode, profile.offlineReplyMessage, PLATFORM_OFFLINE_REPLY),
    }
  }

  const checkVersion = (profile, version) => {
    if (String(version) !== String(profile.version)) refuse(409, '资料已更新，请刷新后重试')
  }

  function setWorkStatus(account, { workStatus, version }) {
    const profile = profileOf(account)
    checkVersion(profile, version)
    profile.workStatus = workStatus
    profile.version += 1
    return view(account)
  }

  function setMessage(account, which, { mode, message = '', version }) {
    const profile = profileOf(account)
    checkVersion(profile, version)
    const own = message.trim()
    if (mode === 'PERSONAL' && !own) refuse(400, which === 'welcome' ? '个人欢迎语不能为空' : '个人离线回复不能为空')
    if (which === 'welcome') Object.assign(profile, { orderWelcomeMode: mode, orderWelcomeMessage: mode === 'PERSONAL' ? own : profile.orderWelcomeMessage })
    else Object.assign(profile, { offlineReplyMode: mode, offlineReplyMessage: mode === 'PERSONAL' ? own : profile.offlineReplyMessage })
    profile.version += 1
    return view(account)
  }

  // ---- assignment and publishing (called by the orders store) ----

  // The available staff member in scope with the fewest orders in hand (then the higher
  // weight, then the older account); none leaves the order to the clock.
  function assign(order, at, chosen = null) {
    const staff = chosen && isStaff(chosen) ? [chosen] : accounts.list().filter(isStaff)
    const candidates = staff
      .filter((account) => chosen || profileOf(account).workStatus === 'AVAILABLE')
      .filter((account) => inScope(account, order))
      .map((account) => ({ account, active: activeCount(account), profile: profileOf(account) }))
      .filter((entry) => chosen || entry.active < entry.profile.maxActiveTasks)
      .sort((a, b) => a.active - b.active || b.profile.weight - a.profile.weight || Number(a.account.id) - Number(b.account.id))
    const pick = candidates[0]?.account ?? null
    order.csStaffId = pick ? key(pick) : null
    order.csAssignedAt = pick ? at : null
  }

  function systemPublished(order, at) {
    if (order.csStaffId) timeouts.push({ staffId: order.csStaffId, at })
  }

  function publish(account, order) {
    if (order.status !== 'PENDING_DISPATCH') refuse(500, '订单当前状态不能发布到接单大厅')
    serviceOrders.publish(order)
    if (order.csAssignedAt !== null)
      samples.push({ staffId: key(account), seconds: Math.floor((order.hallPublishTime - order.csAssignedAt) / 1000), at: order.hallPublishTime })
    return order
  }

  function summary(account) {
    const mine = serviceOrders.all().filter((order) => inCharge(account, order))
    const count = (status) => mine.filter((order) => order.status === status).length
    const since = now() - MONTH_MS
    const recent = samples.filter((sample) => sample.staffId === key(account) && sample.at >= since)
    const total = recent.reduce((sum, sample) => sum + sample.seconds, 0)
    return {
      pendingDispatchCount: count('PENDING_DISPATCH'),
      hallOpenCount: count('HALL_OPEN'),
      inProgressCount: count('ACCEPTED') + count('IN_SERVICE'),
      submittedCount: count('SUBMITTED'),
      disputeCount: count('DISPUTE'),
      averageFirstHandlingSeconds30d: recent.length ? Math.round(total / recent.length) : null,
      firstHandlingSampleCount30d: recent.length,
      dispatchTimeoutCount30d: timeouts.filter((entry) => entry.staffId === key(account) && entry.at >= since).length,
    }
  }

  // ---- recorded orders ----

  const liveExternal = (externalOrderNo) =>
    serviceOrders.all().find((order) => order.externalOrderNo === externalOrderNo && order.status !== 'CANCELLED' && order.csRecordedBy !== null) ?? null

  const externalCheck = (externalOrderNo) =>
    liveExternal(externalOrderNo) ? { used: true, message: '该订单号已录入过，请勿重复录单' } : { used: false, message: '' }

  const fingerprintOf = (body) =>
    JSON.stringify(
      Object.keys(body)
        .filter((name) => name !== 'requestId')
        .sort()
        .map((name) => [name, body[name]]),
    )

  // Answers the order; the same request id with the same body answers the first order.
  function record(account, body) {
    const once = `${key(account)}\n${body.requestId}`
    const earlier = recorded.get(once)
    if (earlier) {
      if (earlier.fingerprint !== fingerprintOf(body)) refuse(409, '该请求编号已用于另一笔录单')
      return serviceOrders.find(earlier.orderId)
    }
    const game = GAMES.find((entry) => entry.id === body.gameId)
    if (!game || !inScope(account, { gameId: body.gameId, serviceType: body.serviceType })) refuse(403, '该游戏不在你的负责范围')
    const zoneId = body.zoneId ?? ''
    if (game.zones.length > 0 && !game.zones.some((zone) => zone.id === zoneId)) refuse(500, '请选择区服')
    if (game.zones.length === 0 && zoneId) refuse(500, '该游戏不区分区服')
    const externalOrderNo = body.externalOrderNo.trim()
    if (liveExternal(externalOrderNo)) refuse(500, '该订单号已录入过，请勿重复录单')
    let buyerId = null
    if (body.buyerUserId) {
      const buyer = accounts.byKey(String(body.buyerUserId))
      if (!buyer) refuse(404, '买家不存在')
      buyerId = key(buyer)
    } else if (!body.externalBuyerRef?.trim()) refuse(400, '请填写买家标识')
    let fields
    if (body.custom === true) {
      const cents = centsOf(body.customAmount)
      if (!body.customTitle?.trim()) refuse(400, '请填写订单标题')
      if (cents === null || cents <= 0) refuse(400, '请填写订单金额')
      if (cents < settings.customMinCents || cents > settings.customMaxCents) {
        refuse(400, `订单金额需在 ¥${centsText(settings.customMinCents)} ~ ¥${centsText(settings.customMaxCents)} 之间`)
      }
      fields = { packageName: body.customTitle.trim(), serviceSpec: body.customDescription ?? '', totalCents: cents, orderKind: 'CUSTOM' }
    } else {
      const item = platformPackage(body.packageTemplateId ?? '')
      if (!item || item.gameId !== body.gameId || item.serviceType !== body.serviceType) refuse(500, '套餐不存在或已下架')
      if (item.zoneIds.length > 0 && !item.zoneIds.includes(zoneId)) refuse(500, '该套餐不适用于所选区服')
      fields = { packageTemplateId: item.id, packageName: item.packageName, serviceSpec: item.serviceSpec, totalCents: item.priceCents * (body.quantity ?? 1) }
    }
    const order = serviceOrders.createRecorded(account, {
      ...fields,
      buyerId,
      gameId: body.gameId,
      serviceType: body.serviceType,
      zoneId,
      externalOrderNo,
      externalBuyerRef: body.externalBuyerRef?.trim() ?? '',
      durationText: body.durationText ?? '',
      scheduleText: body.scheduleText ?? '',
      buyerNote: body.buyerNote ?? '',
    })
    recorded.set(once, { orderId: order.id, fingerprint: fingerprintOf(body) })
    return order
  }

  // ---- settlement: the staff commission and the referral reward ----

  // What the buyer finally paid: the total less any refund a dispute decided.
  const keptCentsOf = (order) => Math.max(0, order.totalCents - (order.refundedCents ?? 0))

  function settled(order) {
    if (order.totalCents <= 0) return
    payCommission(order)
    rewardReferrer(order)
  }

  // A decision before the settlement ends the order in its place, so the staff member is
  // paid then; after the sale the commission was already paid and stays as it was.
  function disputeDecided(order) {
    if (order.dispute && !order.dispute.afterSale) payCommission(order)
    rewardReferrer(order)
  }

  // Once an order, whichever way it ends: the staff member in charge earns their share of
  // what the buyer finally paid, so a whole refund pays nothing.
  function payCommission(order) {
    if (order.staffCommission) return
    const staff = accounts.byKey(order.csStaffId)
    if (!staff) return
    const basisPoints = settings.staffCommissionBasisPoints
    const cents = Math.floor((keptCentsOf(order) * basisPoints) / 10000)
    order.staffCommission = { staffId: key(staff), basisPoints, cents }
    if (cents > 0) wallet.creditIncome(staff, { changeCents: cents, bizType: 'provider_order_service_commission', title: '订单客服分成' })
  }

  const walletFrozen = (account) => security.wallet(account).walletStatus === WalletState.frozen

  // The referrer earns a share of what the buyer finally paid, so refunds earn nothing. A
  // dispute decided before or after the settlement brings the reward to that figure: a
  // partial refund pays on what was kept, a whole one takes back what was paid. The
  // referrer and the rate stay those of the first payment; each change is the difference.
  // Nothing is paid while the referrer's wallet is frozen, and an order withheld then
  // never pays later; taking back what was paid goes on regardless.
  function rewardReferrer(order) {
    const earlier = order.referralReward ?? null
    const buyer = accounts.byKey(order.buyerId ?? null)
    if (!earlier && !buyer) return
    const referrer = accounts.byKey(earlier ? earlier.referrerId : referral.referrerOf(buyer.username))
    if (!referrer) return
    const basisPoints = earlier?.basisPoints ?? settings.referralRateBasisPoints
    const cents = Math.floor((keptCentsOf(order) * basisPoints) / 10000)
    const paid = earlier?.cents ?? 0
    const change = cents - paid
    if (change === 0) return
    const username = earlier?.username ?? buyer.username
    if (change > 0 && (earlier?.withheld || walletFrozen(referrer))) {
      order.referralReward = { referrerId: key(referrer), username, basisPoints, cents: paid, withheld: true }
      return
    }
    wallet.creditIncome(referrer, { changeCents: change, bizType: 'provider_order_reward', title: change > 0 ? '推荐分成' : '推荐分成扣回' })
    referral.reward(key(referrer), username, change, { newOrder: !earlier })
    order.referralReward = { referrerId: key(referrer), username, basisPoints, cents, withheld: earlier?.withheld ?? false }
  }

  // ---- the offline reply: once per buyer a day while the staff member is offline ----

  function afterMessage({ from, to }) {
    const staff = accounts.list().find((account) => account.imUserId === to) ?? null
    const buyer = accounts.list().find((account) => account.imUserId === from) ?? null
    if (!staff || !buyer || !isStaff(staff) || profileOf(staff).workStatus !== 'OFFLINE') return
    const day = Math.floor((now() + 8 * 3600 * 1000) / DAY_MS)
    const once = `${key(staff)}\n${key(buyer)}`
    if (offlineReplies.get(once) === day) return
    offlineReplies.set(once, day)
    chat.inject(staff.imUserId, { conversationType: 'C2C', to: buyer.imUserId, type: 'TIMTextElem', payload: { text: view(staff).effectiveOfflineReply } })
  }

  function options(account, { gameId = '', serviceType = '' }) {
    const scopes = scopesOf(account)
    const games = GAMES.filter((game) => scopes.some((scope) => scope.gameId === game.id)).map((game) => ({ gameId: game.id, gameName: game.gameName }))
    const types = SERVICE_TYPES.filter((type) => scopes.some((scope) => scope.serviceType === type && (!gameId || scope.gameId === gameId)))
    const packages =
      gameId && serviceType && types.includes(serviceType)
        ? PLATFORM_PACKAGES.filter((item) => item.gameId === gameId && item.serviceType === serviceType).map((item) => ({
            id: item.id,
            packageName: item.packageName,
            price: centsText(item.priceCents),
            durationMinutes: item.durationMinutes,
            serviceSpec: item.serviceSpec,
            groupId: item.groupId,
            groupName: item.groupName,
            zoneIds: [...item.zoneIds],
          }))
        : []
    return {
      games,
      serviceTypes: types,
      packages,
      customMinAmount: centsText(settings.customMinCents),
      customMaxAmount: centsText(settings.customMaxCents),
    }
  }

  return {
    clear,
    isStaff,
    inCharge,
    profileOf,
    view,
    setWorkStatus,
    setMessage,
    assign,
    systemPublished,
    publish,
    summary,
    externalCheck,
    record,
    settled,
    disputeDecided,
    afterMessage,
    options,
    // The referral store keeps the relation, so the referrer's page shows what it pays.
    setReferrer(account, referrer) {
      if (referrer) referral.add(referrer, [{ username: account.username, nickname: account.nickname ?? '', avatar: account.avatar ?? '' }])
      else referral.remove(account.username)
    },
    setStaff(account, values) {
      const profile = profileOf(account)
      Object.assign(profile, values)
      profile.version += 1
      return view(account)
    },
    get settings() {
      return { ...settings }
    },
    setSettings(values) {
      settings = { ...settings, ...values }
      return { ...settings }
    },
  }
}

// Whole cents of a decimal text with at most two places; null for anything else.
export function centsOf(value) {
  const match = /^(\d{1,9})(?:\.(\d{1,2}))?$/.exec(String(value ?? '').trim())
  if (!match) return null
  return Number(match[1]) * 100 + Number((match[2] ?? '').padEnd(2, '0'))
}
