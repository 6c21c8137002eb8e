// Provider membership: the tiers with their names, benefits and service quotas, the plans
// in cents (a first price for the first purchase), each account's membership (level,
// active, expiry) and its payment orders. A paid order activates or extends the
// membership, raises the level to the plan's and writes the entitlement the order rules
// read (4292/4293). The clock running past the expiry ends the membership; a provider
// serving more than the quota without it enters a grace period: the served directions are
// suspended until the provider keeps some within the level-0 quota (`retain`), or renews.
import { serverTimeText } from '../../wire.mjs'
import { randomBytes } from 'node:crypto'

const DAY_MS = 24 * 3600 * 1000
export const GRACE_DAYS = 7
export const MEMBER_ORDER_PREFIX = 'M'

// Quotas by level; level 0 is a provider without an active membership.
export const QUOTAS = Object.freeze({
  0: { maxGames: 1, maxServicesPerGame: 1 },
  1: { maxGames: 2, maxServicesPerGame: 2 },
  2: { maxGames: 3, maxServicesPerGame: 2 },
  3: { maxGames: 3, maxServicesPerGame: 3 },
  4: { maxGames: 4, maxServicesPerGame: 3 },
  5: { maxGames: 5, maxServicesPerGame: 4 },
  6: { maxGames: 6, maxServicesPerGame: 4 },
  7: { maxGames: 8, maxServicesPerGame: 5 },
})

const benefits = (...titles) => titles.map((title, index) => ({ code: `b${index + 1}`, title }))

export const VIP_LEVELS = Object.freeze([
  { level: 1, name: '见习大神', benefits: benefits('进入大神列表', '接单大厅抢单', '2 个游戏 · 每个 2 个方向') },
  { level: 2, name: '铜牌大神', benefits: benefits('铜牌标识', '3 个游戏 · 每个 2 个方向', '优先客服') },
  { level: 3, name: '银牌大神', benefits: benefits('银牌标识', '3 个游戏 · 每个 3 个方向', '列表加权展示') },
  { level: 4, name: '金牌大神', benefits: benefits('金牌标识', '4 个游戏 · 每个 3 个方向', '首页推荐位') },
  { level: 5, name: '钻石大神', benefits: benefits('钻石标识', '5 个游戏 · 每个 4 个方向', '专属运营') },
  { level: 6, name: '星耀大神', benefits: benefits('星耀标识', '6 个游戏 · 每个 4 个方向', '活动优先报名') },
  { level: 7, name: '传奇大神', benefits: benefits('传奇标识', '8 个游戏 · 每个 5 个方向', '平台联名活动') },
])

// The higher tiers come through growth and HR, so only the first two are sold.
const SEED_PLANS = [
  { id: '101', title: '见习月卡', vipLevel: 1, duration: 1, durationUnit: 'month', priceCents: 3000, originalPriceCents: 4500, firstPriceCents: 990 },
  { id: '102', title: '见习季卡', vipLevel: 1, duration: 3, durationUnit: 'month', priceCents: 8100, originalPriceCents: 13500, firstPriceCents: 0 },
  { id: '103', title: '见习年卡', vipLevel: 1, duration: 1, durationUnit: 'year', priceCents: 28800, originalPriceCents: 54000, firstPriceCents: 19900 },
  { id: '201', title: '铜牌月卡', vipLevel: 2, duration: 1, durationUnit: 'month', priceCents: 6800, originalPriceCents: 8800, firstPriceCents: 0 },
  { id: '202', title: '铜牌体验卡', vipLevel: 2, duration: 7, durationUnit: 'day', priceCents: 1850, originalPriceCents: 0, firstPriceCents: 0 },
]

export const PAY_CHANNELS = Object.freeze([
  { code: 'balance', name: '金豆余额' },
  { code: 'wechat', name: '微信支付' },
  { code: 'alipay', name: '支付宝' },
  // Offered to other platforms; the desktop client leaves it out.
  { code: 'unionpay', name: '云闪付' },
])

// The plan's length added to a time, in the server's calendar months and years.
export function extend(fromMs, plan) {
  if (plan.durationUnit === 'day') return fromMs + plan.duration * DAY_MS
  const date = new Date(fromMs)
  const months = plan.durationUnit === 'year' ? plan.duration * 12 : plan.duration
  date.setUTCMonth(date.getUTCMonth() + months)
  return date.getTime()
}

const emptyMembership = () => ({ vipLevel: 0, active: false, expireAt: null, purchased: false, grace: null })

/**
 * now: the stand-in's clock; entitlement(account, { active, level }): the order rules'
 * entitlement; usage(account): { games, directions } the provider serves; vip(account,
 * level, active): the list badge; directions: { suspend(account) -> the scopes
 * ({ gameId, serviceType }) it suspended, restore(account, scopes) } on the provider store.
 */
export function createMembershipStore({ now, entitlement, usage, vip, directions = { suspend: () => [], restore: () => {} } }) {
  const memberships = new Map() // account id (text) -> membership
  const orders = new Map() // order number -> order
  let plans = SEED_PLANS.map((plan) => ({ ...plan }))
  let memberRequired = true
  let sequence = 0

  const key = (account) => String(account.id)
  const of = (account) => {
    if (!memberships.has(key(account))) memberships.set(key(account), emptyMembership())
    return memberships.get(key(account))
  }
  const priceFor = (membership, plan) => (!membership.purchased && plan.firstPriceCents > 0 ? plan.firstPriceCents : plan.priceCents)
  const levelName = (level) => VIP_LEVELS.find((entry) => entry.level === level)?.name ?? ''
  const quotaOf = (membership) => QUOTAS[membership.active ? Math.min(Math.max(membership.vipLevel, 1), 7) : 0]

  // The order rules follow the membership whenever it changes.
  function publish(account, membership) {
    entitlement(account, { active: membership.active || !memberRequired, level: membership.active ? membership.vipLevel : 0 })
    vip(account, membership.vipLevel, membership.active)
  }

  function startGrace(account, membership) {
    const used = usage(account)
    const quota = quotaOf(membership)
    if (used.games <= quota.maxGames && used.directions <= quota.maxGames * quota.maxServicesPerGame) return
    membership.grace = {
      id: String(++sequence),
      startedAt: now(),
      deadline: now() + GRACE_DAYS * DAY_MS,
      version: 1,
      targetMaxGames: quota.maxGames,
      targetMaxServicesPerGame: quota.maxServicesPerGame,
      suspended: directions.suspend(account),
    }
  }
  // A renewal or the operator's activation gives every suspended direction back.
  function endGraceByRenewal(account, membership) {
    if (!membership.grace) return
    directions.restore(account, membership.grace.suspended)
    membership.grace = null
  }
  const graceView = (grace) => grace && { ...grace, suspended: grace.suspended.map((scope) => ({ ...scope })) }

  const store = {
    levels: () => VIP_LEVELS,
    plans: () => plans.map((plan) => ({ ...plan })),
    plan: (id) => plans.find((plan) => plan.id === id) ?? null,
    setPlans(list) {
      plans = list.map((plan) => ({ ...plan }))
      return store.plans()
    },
    get memberRequired() {
      return memberRequired
    },
    setMemberRequired(value) {
      memberRequired = value
    },
    levelName,

    status(account) {
      const membership = of(account)
      return {
        vipLevel: membership.vipLevel,
        vipActive: membership.active,
        vipExpireTime: membership.expireAt,
        firstPurchaseEligible: !membership.purchased,
      }
    },
    // The provider's quota as the desk and the membership page show it.
    entitlement(account) {
      const membership = of(account)
      const used = usage(account)
      return {
        ...quotaOf(membership),
        vipLevel: membership.vipLevel,
        vipActive: membership.active,
        levelName: membership.active ? levelName(membership.vipLevel) : '',
        usedGames: used.games,
        usedDirections: used.directions,
        grace: graceView(membership.grace),
        memberRequired,
      }
    },
    // The operator's (or HR's) change: any of vipLevel, active and the expiry.
    setStatus(account, { vipLevel, active, expireAt }) {
      const membership = of(account)
      if (vipLevel !== undefined) membership.vipLevel = vipLevel
      if (active !== undefined) membership.active = active
      if (expireAt !== undefined) membership.expireAt = expireAt
      if (membership.active) endGraceByRenewal(account, membership)
      publish(account, membership)
      return store.status(account)
    },

    // ---- payment orders ----
    createOrder(account, plan, channel, origin) {
      const id = String(++sequence)
      const orderNo = `${MEMBER_ORDER_PREFIX}${String(now()).slice(-10)}${id.padStart(6, '0')}`
      const order = {
        orderNo,
        owner: key(account),
        planId: plan.id,
        channel,
        amountCents: priceFor(of(account), plan),
        status: 'pending',
        createdAt: now(),
        paidAt: null,
        qrCode: '',
        payPageUrl: '',
        pageToken: '',
        // The answer of a balance payment, given again to a repeat of it.
        balanceAnswer: null,
      }
      if (channel !== 'balance') {
        order.pageToken = randomBytes(16).toString('base64url')
        order.payPageUrl = `${origin}/pay/${orderNo}?t=${order.pageToken}`
        order.qrCode = order.payPageUrl
      }
      orders.set(orderNo, order)
      return order
    },
    order: (orderNo) => orders.get(orderNo) ?? null,
    orders: (account) => [...orders.values()].filter((order) => order.owner === key(account)).reverse(),
    // Pays a pending order once and activates: from the later of now and the current
    // expiry, at the plan's level when that is higher.
    // What an order costs now: the first-purchase price only while no order was paid yet,
    // so of several orders made before the first payment only the first paid gets it.
    priceNow(order) {
      const plan = store.plan(order.planId)
      return plan ? priceFor(of({ id: order.owner }), plan) : order.amountCents
    },
    settle(order, accountOf) {
      if (order.status !== 'pending') return order
      const account = accountOf(order.owner)
      const plan = store.plan(order.planId)
      const membership = of(account)
      const at = now()
      order.amountCents = store.priceNow(order)
      order.status = 'paid'
      order.paidAt = at
      const from = membership.active && membership.expireAt > at ? membership.expireAt : at
      membership.expireAt = extend(from, plan)
      membership.vipLevel = Math.max(membership.vipLevel, plan.vipLevel)
      membership.active = true
      membership.purchased = true
      // The owner's other open orders now cost the regular price.
      for (const other of orders.values()) if (other.owner === order.owner && other.status === 'pending') other.amountCents = store.priceNow(other)
      endGraceByRenewal(account, membership)
      publish(account, membership)
      return order
    },
    close(order) {
      if (order.status === 'pending') order.status = 'closed'
      return order
    },

    // ---- the clock ----
    // Memberships whose expiry passed end; a provider over the quota enters the grace.
    sweep(accountOf) {
      for (const [owner, membership] of memberships) {
        if (!membership.active || membership.expireAt === null || membership.expireAt > now()) continue
        const account = accountOf(owner)
        if (!account) continue
        membership.active = false
        publish(account, membership)
        startGrace(account, membership)
      }
    },
    grace: (account) => graceView(of(account).grace),
    // The provider keeps some suspended directions: within the level-0 quota, at least one,
    // each one the grace suspended. Answers { status, msg }: 200 once they are back.
    retain(account, { graceId, version, scopes }) {
      const membership = of(account)
      const grace = membership.grace
      if (!grace || grace.id !== graceId) return { status: 404, msg: '宽限期不存在或已结束' }
      if (String(version) !== String(grace.version)) return { status: 409, msg: '数据已更新，请刷新后重试' }
      const keyOf = (scope) => `${scope.gameId}#${scope.serviceType}`
      const suspended = new Set(grace.suspended.map(keyOf))
      const kept = scopes.map(keyOf)
      if (kept.length === 0) return { status: 500, msg: '至少保留一个服务方向' }
      if (new Set(kept).size !== kept.length || kept.some((entry) => !suspended.has(entry))) return { status: 500, msg: '保留的方向不在宽限范围内' }
      const perGame = new Map()
      for (const scope of scopes) perGame.set(scope.gameId, (perGame.get(scope.gameId) ?? 0) + 1)
      if (perGame.size > grace.targetMaxGames) return { status: 500, msg: `最多保留 ${grace.targetMaxGames} 个游戏` }
      if ([...perGame.values()].some((count) => count > grace.targetMaxServicesPerGame))
        return { status: 500, msg: `每个游戏最多保留 ${grace.targetMaxServicesPerGame} 个服务` }
      directions.restore(
        account,
        grace.suspended.filter((scope) => kept.includes(keyOf(scope))),
      )
      membership.grace = null
      return { status: 200, msg: '' }
    },

    clear() {
      memberships.clear()
      orders.clear()
      plans = SEED_PLANS.map((plan) => ({ ...plan }))
      memberRequired = true
      sequence = 0
    },
  }
  return store
}

// The membership's share of the member configuration and status, which the growth
// routes serve under the same paths (/app/member/config, /app/member/me).
export const membershipConfig = (membership) => ({
  vipLevels: membership.levels().map(({ level, name, benefits }) => ({ level, name, benefits: JSON.stringify(benefits), iconUrl: '' })),
  plans: membership.plans(),
})

export function membershipStatus(membership, account) {
  const status = membership.status(account)
  return { ...status, vipExpireTime: status.vipExpireTime === null ? null : serverTimeText(status.vipExpireTime) }
}
