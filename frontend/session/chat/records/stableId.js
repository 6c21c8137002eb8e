// Ids for messages that come without one, the same on every load of the same data so
// that a reloaded page does not show a message twice.
import { decodeText, firstPositive, firstText, firstTextOf, isPlainObject, parseJsonObject, strictInt, text } from '../../readers.js'

// 32-bit FNV-1a over UTF-16 code units, as "h" and lower-case hex.
export function fingerprint(value) {
  let hash = 2166136261
  for (let i = 0; i < value.length; i++) {
    hash ^= value.charCodeAt(i)
    hash = Math.imul(hash, 16777619) >>> 0
  }
  return `h${hash.toString(16)}`
}

// JSON of the plain data of an object with sorted keys: SDK instances carry methods,
// cycles and private state that must not change the fingerprint.
function canonical(value, seen = new WeakSet(), depth = 0) {
  if (value === null || typeof value !== 'object') {
    if (typeof value === 'function' || typeof value === 'undefined' || typeof value === 'symbol') return undefined
    return typeof value === 'bigint' ? String(value) : JSON.stringify(value)
  }
  if (seen.has(value) || depth > 8) return '"…"'
  seen.add(value)
  let out
  if (Array.isArray(value)) out = `[${value.map((item) => canonical(item, seen, depth + 1) ?? 'null').join(',')}]`
  else {
    const entries = Object.keys(value)
      .filter((key) => !key.startsWith('_'))
      .sort()
      .map((key) => [key, canonical(value[key], seen, depth + 1)])
      .filter(([, json]) => json !== undefined)
    out = `{${entries.map(([key, json]) => `${JSON.stringify(key)}:${json}`).join(',')}}`
  }
  seen.delete(value)
  return out
}

// Fields that change with the local state of one and the same message.
const VOLATILE_KEYS = ['status', 'isRead', 'isPeerRead', 'readReceiptInfo', 'localCustomData', 'progress', 'sdkMessage', 'rawMessage']

function customSignalId(conversationId, customData, sender) {
  const outer = parseJsonObject(customData)
  if (!outer) return null
  const inner = parseJsonObject(typeof outer.data === 'string' ? outer.data : null) ?? (isPlainObject(outer.data) ? outer.data : {})
  const innermost = isPlainObject(inner.data) ? inner.data : {}
  const invite = firstTextOf([outer, innermost], ['inviteID', 'inviteId', 'invite_id'])
  const actionValue = strictInt(outer.actionType) ?? strictInt(inner.actionType)
  const action = actionValue !== null && actionValue > 0 ? actionValue : 0
  const cmd = text(innermost.cmd)
  const group = firstText(outer, ['groupID', 'groupId'])
  const inviter = text(innermost.inviter) || text(outer.inviter)
  if (!invite && !action && !cmd && !group && !inviter) return null
  const parts = [
    conversationId,
    'custom-signal',
    invite || 'no-invite',
    action && `action:${action}`,
    cmd && `cmd:${cmd}`,
    group && `group:${group}`,
    inviter && `inviter:${inviter}`,
  ]
  parts.push(sender && `sender:${sender}`)
  return parts.filter(Boolean).join(':')
}

// The stable id of a message; `source` is its merged source.
export function stableMessageId(message, source, { conversationId, type, customData = '' }) {
  const own = firstTextOf([message, source], ['ID', 'msgID', 'id'])
  if (own) return own
  const sequence = firstPositive(source, ['sequence', 'seq', 'lastSequence'])
  if (sequence) return `${conversationId}:seq:${sequence}`
  const clientSequence = firstPositive(source, ['clientSequence'])
  if (clientSequence) return `${conversationId}:client-seq:${clientSequence}`
  const random = firstPositive(source, ['random'])
  const time = firstPositive(source, ['time', 'clientTime', 'timestamp'])
  if (random || time) {
    const op = firstText(source, ['operationType', 'opType', 'tipsType', 'groupTipsType']) || firstText(source.payload, ['operationType', 'opType']) || 'op'
    return [conversationId, type || 'message', op, random && `random:${random}`, time && `time:${time}`].filter(Boolean).join(':')
  }
  const sender = firstTextOf([message, source], ['from', 'fromAccount', 'sender', 'userID', 'userId'])
  if (type === 'TIMCustomElem') {
    const data = decodeText(customData)
    return customSignalId(conversationId, data, sender) ?? [conversationId, 'custom-raw', sender || 'unknown', fingerprint(data)].join(':')
  }
  // Nothing that orders it: the message's own content names it.
  const plain = Object.fromEntries(Object.entries(source).filter(([key]) => !VOLATILE_KEYS.includes(key)))
  return [conversationId, type || 'message', fingerprint(canonical(plain) ?? '')].join(':')
}
