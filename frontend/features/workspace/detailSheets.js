/*
 * The detail sheet stack laid over the workspace: business records opened one over
 * another. A target is { kind, ...the ids its kind needs }; its key names the record, so
 * opening a record already in the stack goes back to it instead of stacking a copy.
 */
export const SHEET_TITLE_FALLBACK = '详情'
export const SHEET_CACHE_LIMIT = 6

// Kinds with one sheet each, whatever they were opened with.
const SINGLE_KINDS = new Set(['dispatch', 'customerService', 'announcements', 'blackrooms', 'myReports', 'providerRank'])
// The id member that tells records of a kind apart.
const ID_MEMBER = Object.freeze({
  order: 'orderId',
  orderSplit: 'orderId',
  quote: 'quoteId',
  // the quotes list of a side: "buyer" or "provider"
  quotes: 'side',
  moment: 'momentId',
  provider: 'publicUserId',
  providerOrder: 'publicUserId',
  announcement: 'announcementId',
  blackroom: 'recordId',
  report: 'reportId',
})

export const SHEET_KINDS = Object.freeze([...SINGLE_KINDS, ...Object.keys(ID_MEMBER)])

// The key of a target, or null when it is not one (unknown kind, missing id).
export function detailSheetKey(target) {
  const kind = typeof target?.kind === 'string' ? target.kind : ''
  if (SINGLE_KINDS.has(kind)) return kind
  const member = ID_MEMBER[kind]
  if (!member) return null
  const id = String(target[member] ?? '').trim()
  return id === '' ? null : `${kind}:${id}`
}

// The stack's operations on a plain list of entries { id, key, target }; each answers
// the new list. `counter` gives the running number of new entries' ids.
export function createSheetStack() {
  let counter = 0
  const entryOf = (key, target) => ({ id: `${key}#${++counter}`, key, target })

  return {
    open(stack, target) {
      const key = detailSheetKey(target)
      if (key === null) return stack
      const at = stack.findIndex((entry) => entry.key === key)
      if (at === -1) return [...stack, entryOf(key, target)]
      return [...stack.slice(0, at), { ...stack[at], target }]
    },
    // A view swaps itself for another record.
    replace(stack, target) {
      const key = detailSheetKey(target)
      if (key === null) return stack
      return [...stack.slice(0, -1).filter((entry) => entry.key !== key), entryOf(key, target)]
    },
    back: (stack) => stack.slice(0, -1),
  }
}
