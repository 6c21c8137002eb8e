// The order records every section shares: the record's shape and the map of them, the
// store's settings, the order workbench's hooks, and the few helpers all sections use.
import { DEFAULT_ORDER_SETTINGS, FIRST_ORDER_ID, STALE } from './rules.mjs'
import { serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'
import { gameById } from '../groups/state.mjs'

export function createOrderRecords(deps) {
  const { now, accounts, providers } = deps
  const orders = new Map() // id text -> record, oldest first
  let nextId

  const accountOf = (key) => (key === null ? null : (accounts.list().find((account) => String(account.id) === key) ?? null))
  const key = (account) => String(account.id)
  const policy = () => providers.policy
  const event = (order, title, description, at) => order.events.push({ title, description, time: at })
  const checkVersion = (order, version) => {
    if (String(version) !== String(order.version)) refuse(409, STALE)
  }

  // The split slot an account was invited to or holds.
  const memberSlot = (order, account) =>
    order.split?.slots.find((slot) => slot.memberId === key(account) && (slot.status === 'INVITED' || slot.status === 'ACCEPTED')) ?? null

  function baseRecord(fields, at) {
    const id = String(nextId++)
    const game = gameById(fields.gameId)
    const zone = game?.zones.find((entry) => entry.id === fields.zoneId) ?? null
    const income = fields.providerIncomeCents ?? Math.floor((fields.totalCents * book.settings.incomeRateBasisPoints) / 10000)
    return {
      id,
      orderNo: `SO${serverTimeText(at).slice(0, 10).replaceAll('-', '')}${id.slice(-6)}`,
      version: 1,
      buyerId: fields.buyerId,
      providerId: fields.providerId ?? null,
      providerPublicId: fields.providerPublicId ?? fields.providerId ?? null,
      status: 'PENDING_PAYMENT',
      orderSource: fields.orderSource ?? 'PROVIDER_DIRECT',
      gameId: String(fields.gameId ?? ''),
      gameName: game?.gameName ?? '',
      serviceType: fields.serviceType ?? 'COMPANION',
      zoneId: fields.zoneId ?? '',
      zoneName: zone?.zoneName ?? '',
      orderKind: fields.orderKind ?? fields.serviceType ?? 'COMPANION',
      packageTemplateId: fields.packageTemplateId ?? '',
      packageName: fields.packageName ?? '',
      serviceSpec: fields.serviceSpec ?? '',
      minLevel: fields.minLevel ?? 0,
      totalCents: fields.totalCents,
      providerIncomeCents: income,
      escrowCents: 0,
      refundedCents: 0,
      paidFromWallet: false,
      progress: 0,
      region: fields.region ?? '',
      roleName: fields.roleName ?? '',
      currentRank: fields.currentRank ?? '',
      targetRank: fields.targetRank ?? '',
      preference: fields.preference ?? '',
      buyerNote: fields.buyerNote ?? '',
      durationText: fields.durationText ?? '',
      scheduleText: fields.scheduleText ?? '',
      reviewed: false,
      rating: null,
      reviewText: '',
      giftName: '',
      giftCents: 0,
      giftNo: '',
      settled: false,
      settledCents: 0,
      // Income actually credited to the provider (admin-made settled orders have none).
      creditedCents: 0,
      settledAt: null,
      afterSaleDeadline: null,
      afterSaleUsed: false,
      frozen: false,
      frozenReason: '',
      frozenRemainingMs: null,
      externalOrderNo: fields.externalOrderNo ?? '',
      externalBuyerRef: fields.externalBuyerRef ?? '',
      externalRefundPending: false,
      // The order workbench: the staff member in charge, since when, and who recorded it.
      csStaffId: null,
      csAssignedAt: null,
      csRecordedBy: fields.csRecordedBy ?? null,
      hallPublishTime: null,
      publishedBySystem: false,
      grabSource: '',
      frozenTime: null,
      groupChatId: '',
      groupNo: '',
      proofs: [],
      events: [],
      dispute: null,
      split: null,
      splitPartners: [],
      createTime: at,
      payTime: null,
      acceptTime: null,
      serviceStartTime: null,
      submitTime: null,
      completeTime: null,
      deadline: null,
    }
  }

  function add(order) {
    orders.set(order.id, order)
    return order
  }

  const book = {
    ...deps,
    orders,
    settings: { ...DEFAULT_ORDER_SETTINGS },
    // The order workbench's part: staff assignment of dispatch orders, system publishing,
    // what a settlement pays beyond the provider (staff commission, referral reward) and
    // what a dispute's decision changes of it.
    hooks: { assign: () => {}, systemPublished: () => {}, settled: () => {}, disputeDecided: () => {} },
    reset() {
      orders.clear()
      book.settings = { ...DEFAULT_ORDER_SETTINGS }
      nextId = FIRST_ORDER_ID
    },
    key,
    accountOf,
    accountByChatId: (userID) => accounts.list().find((account) => account.imUserId === userID) ?? null,
    policy,
    event,
    checkVersion,
    memberSlot,
    baseRecord,
    add,
    touch(order, title, description = '') {
      order.version += 1
      if (title) event(order, title, description, now())
    },
  }
  return book
}
