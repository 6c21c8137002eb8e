// Service orders as the server owns them: the state machine, its timeouts on the service
// clock, escrow in whole cents, proofs, disputes, the order groups and the hall channel.
//
// Wire conventions (shared with the wallet area): beans and yuan both travel as decimal
// texts made from integer cents ("50.00"); times as the server's local "YYYY-MM-DD
// HH:mm:ss" (UTC+08:00), as wallet bills carry them; ids as digit texts. Nothing here
// holds a fund password: the routes check it against the security store and drop it.
//
// Orders come from a provider's package (createDirect), a platform template (createDispatch:
// no provider; paying sends it to the hall or to staff by `homeSelfService`) or a paid quote
// (createFromQuote). A split plan (`order.split`, the splits area's) makes its members
// viewers ("MEMBER") who upload their own proofs, holds START and SUBMIT until they are in,
// and shares the settlement out in whole cents.
//
// Every write checks the order's `version` and raises it by one. Timeouts fire lazily:
// `sweep()` runs on every order call and whenever the admin API moves the clock, each
// timeout taking effect at its own deadline, so a long jump plays the chain in order.
//
// The store is assembled from its sections: each sees the shared records and the sections
// before it, and resets its own state.
import { timeText } from './rules.mjs'
import { createOrderRecords } from './records.mjs'
import { orderChat } from './chat.mjs'
import { orderMoney } from './money.mjs'
import { orderLifecycle } from './lifecycle.mjs'
import { orderCreation } from './creation.mjs'
import { orderActions } from './actions.mjs'
import { orderDisputes } from './disputes.mjs'
import { externalOrders } from './external.mjs'
import { createAnyOrder } from './seeding.mjs'

const SECTIONS = [orderChat, orderMoney, orderLifecycle, orderCreation, orderActions, orderDisputes, externalOrders]

export function createServiceOrderStore({ now, accounts, wallet, providers, chat, groups, uploads, serviceAdmin }) {
  const book = createOrderRecords({ now, accounts, wallet, providers, chat, groups, uploads, serviceAdmin })
  const resets = [book.reset]
  for (const section of SECTIONS) {
    const { reset, ...parts } = section(book)
    if (reset) resets.push(reset)
    Object.assign(book, parts)
  }
  const clear = () => resets.forEach((reset) => reset())
  clear()

  return {
    clear,
    sweep: book.sweep,
    find: book.find,
    all: () => {
      book.sweep()
      return [...book.orders.values()]
    },
    // Without a sweep, for what a sweep itself calls.
    records: () => [...book.orders.values()],
    roleOf: book.roleOf,
    createDirect: book.createDirect,
    createDispatch: book.createDispatch,
    createFromQuote: book.createFromQuote,
    templateFor: book.templateFor,
    templates: book.templates,
    setTemplates: book.setTemplates,
    // For the split plans, which live on the order: its version check, the member's slot,
    // the proofs of one account, and a change that raises the version.
    checkVersion: book.checkVersion,
    memberSlot: book.memberSlot,
    hasProof: book.hasProof,
    touch: book.touch,
    progressCard: book.progressCard,
    accountOf: book.accountOf,
    accountByChatId: book.accountByChatId,
    publish: (order) => book.publish(order, now(), false),
    createRecorded: book.createRecorded,
    cancelRecorded: book.cancelRecorded,
    confirmExternalRefund: book.confirmExternalRefund,
    useHooks(values) {
      book.hooks = { ...book.hooks, ...values }
    },
    pay: book.pay,
    act: book.act,
    grab: book.grab,
    addProofs: book.addProofs,
    openDispute: book.openDispute,
    cancelDispute: book.cancelDispute,
    decideDispute: book.decideDispute,
    joinGroup: book.joinGroup,
    bindExternal: book.bindExternal,
    hallOrders: book.hallOrders,
    hallGroupId: book.hallGroupId,
    scopeOf: book.scopeOf,
    setFrozen: book.setFrozen,
    createAny: (entry, parties) => createAnyOrder(book, entry, parties),
    entitlementOf: book.entitlementOf,
    servingRefusal: book.servingRefusal,
    setEntitlement: book.setEntitlement,
    get settings() {
      return { ...book.settings }
    },
    setSettings(values) {
      book.settings = { ...book.settings, ...values }
      return { ...book.settings }
    },
    enterHall: book.enterHall,
    leaveHall: book.leaveHall,
    inHall: book.inHall,
    markGifted: book.markGifted,
    timeText,
  }
}
