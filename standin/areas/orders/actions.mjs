// What the buyer and the provider do to an order (accept, start, submit, confirm, cancel,
// review), grabbing from the hall and uploading proofs, within the provider's limits.
import {
  CONTRACT_LAPSED,
  DEFAULT_ENTITLEMENT,
  FINISH_KINDS,
  GRAB_LOST,
  PROOF_LABELS,
  PROOF_ROOM,
  PROVIDER_STOPPED,
  SERVING,
  START_KINDS,
  allowedKinds,
} from './rules.mjs'
import { serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'

export function orderActions(book) {
  const { now, orders, providers, uploads, key, accountOf, event, checkVersion, memberSlot } = book
  const { openGroup, progressCard, scopeOf, refundEscrow, move, confirm } = book
  const entitlements = new Map() // account id text -> entitlement

  // ---- provider limits ----

  const entitlementOf = (account) => ({ ...DEFAULT_ENTITLEMENT, ...entitlements.get(key(account)) })
  // Why a provider may take no order now (their contract ran out, or the operator stopped
  // them), else null.
  function servingRefusal(account) {
    const record = account ? providers.ofAccount(account) : null
    if (!record || providers.operates(record)) return null
    return providers.contractsOf(record).some((item) => item.expired) ? CONTRACT_LAPSED : PROVIDER_STOPPED
  }
  function checkEntitlement(account, order) {
    const stopped = servingRefusal(account)
    if (stopped) refuse(500, stopped)
    const entitlement = entitlementOf(account)
    if (!entitlement.active) refuse(4292, '开通权益后才能接单')
    if (entitlement.level < order.minLevel) refuse(4293, '权益等级不足')
    const serving = [...orders.values()].filter((entry) => entry.providerId === key(account) && SERVING.has(entry.status)).length
    if (serving >= entitlement.maxConcurrent) refuse(4291, '同时接单已达上限')
  }

  // ---- actions ----

  const unaccepted = (order) => order.split?.slots.filter((slot) => slot.status !== 'ACCEPTED').length ?? 0
  const proofsOf = (order, memberKey, kinds) => order.proofs.some((proof) => proof.uploaderId === memberKey && kinds.has(proof.kind))
  const ownProofs = (order, account, kinds) => order.proofs.filter((proof) => proof.uploaderId === key(account) && kinds.has(proof.kind))
  const wrongState = () => refuse(500, '订单当前状态不能执行该操作')

  // Which side an action belongs to.
  const SIDE = { ACCEPT: 'PROVIDER', REJECT: 'PROVIDER', START: 'PROVIDER', SUBMIT: 'PROVIDER', CONFIRM: 'BUYER', CANCEL: 'BUYER', REVIEW: 'BUYER' }

  function act(account, order, role, { action, reason = '', version, rating, reviewText }) {
    if (role !== SIDE[action]) refuse(403, '无权执行该操作')
    checkVersion(order, version)
    const at = now()
    switch (action) {
      case 'ACCEPT':
        if (order.status !== 'WAITING_ACCEPT') wrongState()
        checkEntitlement(account, order)
        order.acceptTime = at
        openGroup(order)
        move(order, 'ACCEPTED', at, { title: '大神已接单', description: '等待开始服务' })
        break
      case 'REJECT':
        if (order.status !== 'WAITING_ACCEPT') wrongState()
        refundEscrow(order)
        move(order, 'REFUNDED', at, { title: '大神拒绝接单，已全额退款', description: reason, cardTitle: '' })
        break
      case 'START': {
        if (order.status !== 'ACCEPTED') wrongState()
        const waiting = unaccepted(order)
        if (waiting > 0) refuse(500, `拆分的订单还有 ${waiting} 份没被接受，全部接受后才能开始`)
        order.serviceStartTime = at
        move(order, 'IN_SERVICE', at, { title: '服务已开始' })
        break
      }
      case 'SUBMIT': {
        if (order.status !== 'IN_SERVICE') wrongState()
        if (ownProofs(order, account, START_KINDS).length === 0 || ownProofs(order, account, FINISH_KINDS).length === 0) refuse(500, '请先上传开始和完成凭证')
        const waiting = unaccepted(order)
        if (waiting > 0) refuse(500, `还有 ${waiting} 份没人接受，收回或等对方接受后才能结单`)
        const lacking = order.split?.slots.find((slot) => !proofsOf(order, slot.memberId, START_KINDS) || !proofsOf(order, slot.memberId, FINISH_KINDS))
        if (lacking) refuse(500, `等「${accountOf(lacking.memberId)?.nickname || '分份成员'}」上传开始和完单截图后才能结单`)
        order.submitTime = at
        order.progress = 100
        move(order, 'SUBMITTED', at, { title: '大神已提交完成凭证', description: '等待老板确认' })
        break
      }
      case 'CONFIRM':
        if (order.status !== 'SUBMITTED') wrongState()
        confirm(order, at, false)
        break
      case 'CANCEL': {
        if (!['PENDING_PAYMENT', 'PENDING_DISPATCH', 'HALL_OPEN', 'WAITING_ACCEPT'].includes(order.status)) refuse(500, '订单当前状态不能取消')
        refundEscrow(order)
        // Paid in an outside channel: the staff member refunds it there, as for their own cancel.
        if (order.orderSource === 'EXTERNAL_CHANNEL' && order.payTime !== null && !order.paidFromWallet) order.externalRefundPending = true
        move(order, 'CANCELLED', at, { title: '老板取消了订单', description: reason, cardTitle: '' })
        break
      }
      case 'REVIEW': {
        if (order.status !== 'REVIEW') wrongState()
        if (!Number.isInteger(rating) || rating < 1 || rating > 5) refuse(400, '请选择 1 到 5 星评分')
        order.reviewed = true
        order.rating = rating
        order.reviewText = reviewText ?? ''
        const provider = accountOf(order.providerId)
        if (provider)
          providers.recordReview(provider, {
            reviewerName: account.nickname || account.username,
            reviewerAvatarUrl: account.avatar ?? '',
            rating,
            content: order.reviewText,
            reviewTime: serverTimeText(at),
          })
        move(order, 'COMPLETED', at, { title: '老板已评价', description: `${rating} 星`, cardTitle: '' })
        break
      }
      default:
        refuse(400, '不支持的操作')
    }
    return order
  }

  // A provider takes an open hall order; the first of two at once wins.
  function grab(account, order, version, scopes) {
    if (order.status !== 'HALL_OPEN' || order.providerId !== null) refuse(500, GRAB_LOST)
    checkVersion(order, version)
    if (order.buyerId === key(account)) refuse(500, '不能抢自己的订单')
    if (!scopes.includes(scopeOf(order))) refuse(403, '未获得该方向的接单授权')
    checkEntitlement(account, order)
    const at = now()
    order.providerId = key(account)
    order.providerPublicId = key(account)
    order.acceptTime = at
    openGroup(order)
    move(order, 'ACCEPTED', at, { title: '大神已抢单', description: '等待开始服务' })
    return order
  }

  // Screenshots of the caller's own uploads: start before finish, at most 9 a kind each.
  function addProofs(account, order, role, { proofKind, ossIds, version }, urlOf) {
    if (role !== 'PROVIDER' && !(role === 'MEMBER' && memberSlot(order, account)?.status === 'ACCEPTED')) refuse(403, '只有接单大神可以上传凭证')
    checkVersion(order, version)
    if (!allowedKinds(order).has(proofKind)) refuse(500, '凭证类型与订单不符')
    const start = START_KINDS.has(proofKind)
    const label = PROOF_LABELS[proofKind]
    if (start) {
      if (order.status !== 'ACCEPTED' && order.status !== 'IN_SERVICE') wrongState()
      if (ownProofs(order, account, FINISH_KINDS).length > 0) refuse(500, '已上传完成凭证，不能再补开始凭证')
    } else {
      if (order.status !== 'IN_SERVICE') refuse(500, order.status === 'ACCEPTED' ? '开始服务后再上传完成凭证' : '订单当前状态不能执行该操作')
      if (ownProofs(order, account, START_KINDS).length === 0) refuse(500, '请先上传开始凭证')
    }
    if (new Set(ossIds).size !== ossIds.length) refuse(500, '凭证图片重复')
    const used = new Set(order.proofs.map((proof) => proof.ossId))
    const files = ossIds.map((ossId) => ({ ossId, file: uploads.get(ossId) }))
    if (files.some(({ file }) => !file || file.ownerId !== account.id || !file.type.startsWith('image/'))) refuse(500, '只能提交自己上传的图片')
    if (files.some(({ ossId }) => used.has(ossId))) refuse(500, '凭证图片已提交过')
    const have = ownProofs(order, account, new Set([proofKind])).length
    if (have + ossIds.length > PROOF_ROOM) refuse(500, `${label}最多 ${PROOF_ROOM} 张`)
    const at = now()
    for (const { ossId, file } of files) {
      order.proofs.push({ kind: proofKind, ossId, url: urlOf(ossId, file.name), caption: label, uploadedAt: at, uploaderId: key(account) })
    }
    order.version += 1
    event(order, `已上传${label}`, `${ossIds.length} 张`, at)
    progressCard(order, 'PROOF', `大神已上传${label}`, `${ossIds.length} 张`)
    return order
  }

  return {
    reset: () => entitlements.clear(),
    entitlementOf,
    servingRefusal,
    setEntitlement(account, values) {
      entitlements.set(key(account), { ...entitlementOf(account), ...values })
      return entitlementOf(account)
    },
    act,
    grab,
    addProofs,
    hasProof: (order, memberKey, start) => proofsOf(order, memberKey, start ? START_KINDS : FINISH_KINDS),
    // The gift the buyer sent with the review (the gifts area checks and pays for it).
    markGifted(order, { giftNo, giftName, cents }) {
      Object.assign(order, { giftNo, giftName, giftCents: cents })
      order.version += 1
      event(order, '老板送出礼物', giftName, now())
    },
  }
}
