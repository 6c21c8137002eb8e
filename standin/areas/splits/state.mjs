// Split plans: the provider who owns an order shares parts of its income with other
// providers. The plan lives on the order (`order.split`), so the order's state machine
// sees it: START waits for every share to be accepted, SUBMIT for every member's proofs,
// and settlement pays each member their whole cents (see the orders store).
//
// Percentages are whole numbers of the provider's income: each share 1 to 98, the owner
// keeping at least 1, at most `maxParts` parts with the owner's (0 means 5). A share is
// OPEN, INVITED (shared with a provider able to serve the order's game and service type)
// or ACCEPTED; an invitee may decline, and a member may leave until the service starts.
// A member who accepted but has not uploaded a start proof within `proofTimeoutHours`
// may be reclaimed: the share merges back into the owner's.
import { shareCents } from '../orders/rules.mjs'
import { centsText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'

export const DEFAULT_MAX_PARTS = 5
const HOUR_MS = 3600 * 1000
const EDITABLE = new Set(['ACCEPTED', 'IN_SERVICE'])
const CLOSED = new Set(['SUBMITTED', 'REVIEW', 'COMPLETED', 'DISPUTE', 'CANCELLED', 'REFUNDED'])
export const PERCENT_RULE = '每份比例需在 1%~98% 之间，且你自己至少留 1%'

export function createSplitStore({ now, orders, providers, chat }) {
  let nextSlotId = 1

  const key = (account) => String(account.id)
  const settings = () => orders.settings
  const maxParts = () => settings().maxParts || DEFAULT_MAX_PARTS
  const timeoutHours = () => (settings().proofTimeoutHours > 0 ? settings().proofTimeoutHours : 1)
  const slotsOf = (order) => order.split?.slots ?? []
  const ownerPercentOf = (order) => 100 - slotsOf(order).reduce((sum, slot) => sum + slot.percent, 0)
  const publicIdOf = (account) => providers.ofAccount(account)?.publicUserId ?? key(account)

  function person(account) {
    if (!account) return null
    const record = providers.ofAccount(account)
    return {
      userId: key(account),
      publicUserId: publicIdOf(account),
      nickname: record?.profile.displayName || account.nickname || '',
      avatar: record?.profile.avatarUrl || account.avatar || '',
      imUserId: account.imUserId,
    }
  }

  const stalledAt = (slot) => (slot.status === 'ACCEPTED' && slot.acceptedAt !== null ? slot.acceptedAt + timeoutHours() * HOUR_MS : null)
  // Accepted, no start proof, past the timeout, and the order still running.
  const stalled = (order, slot) =>
    EDITABLE.has(order.status) && slot.status === 'ACCEPTED' && !orders.hasProof(order, slot.memberId, true) && now() >= stalledAt(slot)

  // ---- checks ----

  function asOwner(order, account) {
    if (order.providerId !== key(account)) refuse(403, '只有主接单人可以拆分订单')
  }
  function editable(order) {
    if (!EDITABLE.has(order.status)) refuse(500, '订单已提交完成或已结束，分配已锁定')
  }
  function slotOf(order, slotNo) {
    const slot = slotsOf(order).find((entry) => entry.slotNo === Number(slotNo))
    if (!slot) refuse(404, '这一份不存在')
    return slot
  }
  const parts = (order) => slotsOf(order).length + 1
  const canCreate = (order) => EDITABLE.has(order.status) && parts(order) < maxParts() && ownerPercentOf(order) >= 2

  function newSlot(order, percent) {
    const slotNo = order.split.nextSlotNo++
    return { id: String(nextSlotId++), slotNo, status: 'OPEN', percent, memberId: null, invitedAt: null, acceptedAt: null, amountCents: null }
  }

  // ---- the owner ----

  function create(account, order, { version, percents }) {
    asOwner(order, account)
    editable(order)
    orders.checkVersion(order, version)
    if (slotsOf(order).length > 0) refuse(500, '订单已拆分，请在拆分方案里调整')
    if (percents.length < 1 || percents.length + 1 > maxParts()) refuse(400, `含你自己最多拆成 ${maxParts()} 份`)
    const total = percents.reduce((sum, percent) => sum + percent, 0)
    if (percents.some((percent) => !Number.isInteger(percent) || percent < 1 || percent > 98) || total > 99) refuse(400, PERCENT_RULE)
    order.split = { createdAt: now(), nextSlotNo: 1, slots: [] }
    for (const percent of percents) order.split.slots.push(newSlot(order, percent))
    orders.touch(order, '主接单人拆分了订单', `共 ${parts(order)} 份`)
    return order
  }

  // One more share from the owner's part ("再分出一份").
  function addSlot(account, order, { version, percent }) {
    asOwner(order, account)
    editable(order)
    orders.checkVersion(order, version)
    if (parts(order) + 1 > maxParts()) refuse(500, `含你自己最多拆成 ${maxParts()} 份`)
    const most = ownerPercentOf(order) - 1
    if (most < 1) refuse(500, '你自己剩下的比例不够再分了')
    if (!Number.isInteger(percent) || percent < 1 || percent > most) refuse(400, `比例需在 1%~${most}% 之间`)
    order.split ??= { createdAt: now(), nextSlotNo: 1, slots: [] }
    order.split.slots.push(newSlot(order, percent))
    orders.touch(order, '主接单人再分出一份', `${percent}%`)
    return order
  }

  function cancel(account, order) {
    asOwner(order, account)
    editable(order)
    if (slotsOf(order).length === 0) refuse(500, '订单还没有拆分')
    if (order.status === 'IN_SERVICE' && slotsOf(order).some((slot) => slot.status === 'ACCEPTED')) refuse(500, '服务中已有成员接受，不能取消拆分')
    order.split = null
    orders.touch(order, '主接单人取消了拆分')
    return order
  }

  // Shares an open share (or hands an invited one to someone else) with a provider who
  // may serve the order's direction; the card goes into their chat unless they blocked the owner.
  function share(account, order, slotNo, invitee) {
    asOwner(order, account)
    editable(order)
    const slot = slotOf(order, slotNo)
    if (slot.status === 'ACCEPTED') refuse(500, '已接受的成员不能换人')
    if (!invitee) refuse(404, '对方账号不存在')
    if (invitee.id === account.id) refuse(500, '不能分享给自己')
    if (key(invitee) === order.buyerId) refuse(500, '不能分享给下单老板')
    if (slotsOf(order).some((other) => other !== slot && other.memberId === key(invitee))) refuse(500, '对方已在这张订单的其他分份里')
    const record = providers.ofAccount(invitee)
    const able = record?.authorizations.some((entry) => entry.status === 'APPROVED' && entry.gameId === order.gameId && entry.serviceType === order.serviceType)
    if (!able) refuse(500, '对方没有这个服务方向的接单授权')
    const at = now()
    slot.status = 'INVITED'
    slot.memberId = key(invitee)
    slot.invitedAt = at
    slot.acceptedAt = null
    orders.touch(order, `第 ${slot.slotNo} 份已分享`, person(invitee).nickname)
    const cardSent = !chat.blocks(invitee.imUserId, account.imUserId)
    if (cardSent) {
      const data = {
        orderId: order.id,
        orderNo: order.orderNo,
        slotNo: slot.slotNo,
        percent: String(slot.percent),
        gameName: order.gameName,
        title: order.packageName,
        ownerName: person(account).nickname,
        estimate: centsText(shareCents(order.providerIncomeCents, slot.percent)),
        invitee: invitee.imUserId,
        invitedAt: at,
      }
      // Written as the owner, vouched for by the service: clients show only cards it vouches for.
      chat.inject(account.imUserId, {
        conversationType: 'C2C',
        to: invitee.imUserId,
        type: 'TIMCustomElem',
        payload: { data: JSON.stringify({ type: 'zq_order_split', ver: 1, data }) },
        vouched: true,
      })
    }
    return { order, invitee: person(invitee), cardSent }
  }

  // An invited share comes back to the owner, to be shared again.
  function reclaim(account, order, slotNo) {
    asOwner(order, account)
    editable(order)
    const slot = slotOf(order, slotNo)
    if (slot.status === 'ACCEPTED') refuse(500, '已接受的成员不能收回，对方超时没传开始截图时可以收回')
    if (slot.status !== 'INVITED') refuse(500, '这一份还没有分享给任何人')
    reopen(slot)
    orders.touch(order, `第 ${slot.slotNo} 份已收回`)
    return order
  }

  // A member who never uploaded a start proof in time: the share merges back into the owner's.
  function reclaimStalled(account, order, slotNo) {
    asOwner(order, account)
    editable(order)
    const slot = slotOf(order, slotNo)
    if (!stalled(order, slot)) refuse(500, '对方还没超时，暂时不能收回这一份')
    order.split.slots = order.split.slots.filter((entry) => entry !== slot)
    if (order.split.slots.length === 0) order.split = null
    orders.touch(order, `第 ${slot.slotNo} 份超时未传开始截图，已并回主接单人`)
    return order
  }

  // ---- the invitee ----

  function answerable(order, account, slotNo) {
    const slot = slotOf(order, slotNo)
    if (slot.memberId !== key(account) || (slot.status !== 'INVITED' && slot.status !== 'ACCEPTED')) refuse(403, '这份邀请不是发给你的')
    return slot
  }

  function accept(account, order, slotNo) {
    const slot = answerable(order, account, slotNo)
    if (!EDITABLE.has(order.status)) refuse(500, '订单已提交完成或已结束，这份邀请已失效')
    if (slot.status === 'ACCEPTED') return order
    slot.status = 'ACCEPTED'
    slot.acceptedAt = now()
    orders.touch(order, `第 ${slot.slotNo} 份已被接受`, person(account).nickname)
    return order
  }

  // Declining an invitation, or leaving an accepted share before the service starts.
  function reject(account, order, slotNo) {
    const slot = answerable(order, account, slotNo)
    if (slot.status === 'ACCEPTED' && order.status !== 'ACCEPTED') refuse(500, '开始服务后不能再退出分份')
    if (!EDITABLE.has(order.status)) refuse(500, '订单已提交完成或已结束，这份邀请已失效')
    const left = slot.status === 'ACCEPTED'
    reopen(slot)
    orders.touch(order, left ? `第 ${slot.slotNo} 份的成员已退出` : `第 ${slot.slotNo} 份的邀请被拒绝`)
    return order
  }

  function reopen(slot) {
    Object.assign(slot, { status: 'OPEN', memberId: null, invitedAt: null, acceptedAt: null })
  }

  // ---- views ----

  // The plan as the caller sees it: the owner always (even before splitting, while the
  // order runs), a member or invitee once invited; nobody else.
  function view(order, account, role) {
    const slots = slotsOf(order)
    const mine = account ? orders.memberSlot(order, account) : null
    const owner = role === 'PROVIDER' && account && order.providerId === key(account)
    if (!owner && !(role === 'MEMBER' && mine)) return null
    if (!owner && slots.length === 0) return null
    if (owner && slots.length === 0 && !EDITABLE.has(order.status)) return null
    const ownerAccount = orders.accountOf(order.providerId)
    const viewerKey = key(account)
    const viewerProofDone = orders.hasProof(order, viewerKey, true) && orders.hasProof(order, viewerKey, false)
    return {
      orderId: order.id,
      orderNo: order.orderNo,
      parts: parts(order),
      ownerPercent: ownerPercentOf(order),
      owner: person(ownerAccount),
      slots: slots.map((slot) => {
        const at = stalledAt(slot)
        return {
          id: slot.id,
          slotNo: slot.slotNo,
          status: slot.status,
          percent: slot.percent,
          member: person(orders.accountOf(slot.memberId)),
          amount: centsText(slot.amountCents ?? shareCents(order.providerIncomeCents, slot.percent)),
          startProof: slot.memberId !== null && orders.hasProof(order, slot.memberId, true),
          finishProof: slot.memberId !== null && orders.hasProof(order, slot.memberId, false),
          stalledReclaimable: stalled(order, slot),
          stalledReclaimableAt: at !== null && slot.status === 'ACCEPTED' && !orders.hasProof(order, slot.memberId, true) ? orders.timeText(at) : null,
          adjustable: slot.status !== 'ACCEPTED',
        }
      }),
      viewerRole: owner ? 'OWNER' : 'MEMBER',
      editable: EDITABLE.has(order.status),
      inService: order.status === 'IN_SERVICE',
      allAccepted: slots.length > 0 && slots.every((slot) => slot.status === 'ACCEPTED'),
      canCreate: owner && canCreate(order),
      maxParts: maxParts(),
      viewerProofDone,
      viewerSlotNo: mine ? mine.slotNo : null,
      viewerSlotStatus: mine ? mine.status : '',
      proofTimeoutHours: timeoutHours(),
    }
  }

  // The accepted members, as the buyer sees who helps.
  const partners = (order) =>
    slotsOf(order)
      .filter((slot) => slot.status === 'ACCEPTED')
      .map((slot) => person(orders.accountOf(slot.memberId)))
      .map(({ publicUserId, nickname, avatar }) => ({ publicUserId, nickname, avatar }))

  // A chat card's state for the caller: the owner or the card's invitee.
  function cardState(account, { orderId, slotNo, invitee, invitedAt }) {
    const order = orders.find(orderId)
    if (!order) return 'INVALID'
    const inviteeAccount = invitee ? orders.accountByChatId(invitee) : null
    const party = order.providerId === key(account) || (inviteeAccount && inviteeAccount.id === account.id)
    if (!party) return 'INVALID'
    if (CLOSED.has(order.status)) return 'ORDER_CLOSED'
    const slot = slotsOf(order).find((entry) => entry.slotNo === slotNo)
    if (!slot || !inviteeAccount || slot.memberId !== key(inviteeAccount)) return 'INVALID'
    if (invitedAt !== undefined && invitedAt !== null && slot.invitedAt !== invitedAt) return 'INVALID'
    if (slot.status === 'INVITED') return 'PENDING'
    return slot.status === 'ACCEPTED' ? 'ACCEPTED' : 'INVALID'
  }

  return {
    clear() {
      nextSlotId = 1
    },
    create,
    addSlot,
    cancel,
    share,
    reclaim,
    reclaimStalled,
    accept,
    reject,
    view,
    partners,
    cardState,
  }
}
