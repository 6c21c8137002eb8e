// What orders do in chat: the order group (opened on acceptance, its progress cards, its
// end), joining it, and the hall channel with its open and closed signals.
import { GROUP_ENDED, HALL_GROUP_ID, HALL_SIGNAL_SCHEMA, NOT_FOUND } from './rules.mjs'
import { refuse } from '../../envelope.mjs'

export function orderChat(book) {
  const { now, accountOf, key, chat, groups, serviceAdmin } = book
  let hallGroup // created with the first channel request or hall order
  const hallPresent = new Set() // account id texts that have the hall open

  function hallGroupId() {
    if (!hallGroup) {
      if (!chat.groupView(HALL_GROUP_ID)) chat.createGroup({ groupID: HALL_GROUP_ID, name: '接单大厅', type: 'AVChatRoom', ownerID: serviceAdmin })
      hallGroup = HALL_GROUP_ID
    }
    return hallGroup
  }
  const scopeOf = (order) => `${order.gameId}#${order.serviceType}`

  function hallSignal(order, event) {
    const signal = { schema: HALL_SIGNAL_SCHEMA, event, orderId: order.id }
    if (event === 'OPEN') Object.assign(signal, { gameId: order.gameId, serviceType: order.serviceType, scope: scopeOf(order) })
    chat.inject(serviceAdmin, { conversationType: 'GROUP', to: hallGroupId(), type: 'TIMCustomElem', payload: { data: JSON.stringify(signal) } })
  }

  const imOf = (accountKey) => accountOf(accountKey)?.imUserId ?? ''
  const liveGroup = (order) => (order.groupChatId && chat.groupView(order.groupChatId) ? order.groupChatId : null)

  function openGroup(order) {
    if (liveGroup(order)) return
    // An outside channel's buyer joins from the order sheet when first entering.
    const parties = order.orderSource === 'EXTERNAL_CHANNEL' ? [order.providerId] : [order.buyerId, order.providerId]
    const members = parties.map(imOf).filter(Boolean)
    const summary = chat.createGroup({
      name: `订单群 ${order.orderNo.slice(-6)}`,
      type: 'Work',
      ownerID: serviceAdmin,
      memberList: members.map((userID) => ({ userID })),
    })
    order.groupChatId = summary.groupID
    order.groupNo = groups.recordOf(summary.groupID, { groupType: 'Work' }).groupNo
  }

  // The progress card the order group shows, written by the service.
  function progressCard(order, action, title, content = '') {
    const groupID = liveGroup(order)
    if (!groupID) return
    const data = {
      orderId: order.id,
      orderNo: order.orderNo,
      action,
      status: order.status,
      title,
      content,
      imageUrl: '',
      buyerIm: imOf(order.buyerId),
      providerIm: imOf(order.providerId),
      at: now(),
    }
    chat.inject(serviceAdmin, {
      conversationType: 'GROUP',
      to: groupID,
      type: 'TIMCustomElem',
      payload: { data: JSON.stringify({ type: 'zq_order_progress', ver: 1, data }) },
    })
  }

  // The group says it ended before it goes, so its members see why they can no longer write.
  function endGroup(order) {
    const data = { text: '订单已结束，订单群已解散', event: 'GROUP_DISMISSED' }
    const payload = { data: JSON.stringify({ type: 'zq_group_notice', ver: 1, data }) }
    chat.inject(serviceAdmin, { conversationType: 'GROUP', to: order.groupChatId, type: 'TIMCustomElem', payload })
    chat.dismissAs(serviceAdmin, order.groupChatId)
  }

  function joinGroup(account, order, role) {
    if (role !== 'BUYER' && role !== 'PROVIDER') refuse(404, NOT_FOUND)
    if (GROUP_ENDED.has(order.status)) refuse(500, '订单已结束，订单群已解散')
    const groupID = liveGroup(order)
    if (!groupID) refuse(500, '订单群将在大神接单后建立')
    if (!chat.isGroupMember(groupID, account.imUserId)) chat.addMembersAs(serviceAdmin, groupID, [account.imUserId])
    return order
  }

  return {
    reset() {
      hallGroup = null
      hallPresent.clear()
    },
    hallGroupId,
    scopeOf,
    hallSignal,
    liveGroup,
    openGroup,
    progressCard,
    endGroup,
    joinGroup,
    enterHall: (account) => hallPresent.add(key(account)),
    leaveHall: (account) => hallPresent.delete(key(account)),
    inHall: () => [...hallPresent],
  }
}
