// The filter tabs of the conversation list: which of them show and in what order, per
// signed-in user. "all" is always first. One reactive list per window, kept in step with
// the other windows by the grouping event.
import { ref } from 'vue'
import { text } from '../../../api/envelope.js'
import { listen } from '../../../app/bridge/index.js'
import { MESSAGE_GROUPING_UPDATED_EVENT, broadcastEvent } from '../../../app/events.js'
import { StorageKeys, storage } from '../../../app/storage.js'

export const MESSAGE_GROUPS = Object.freeze([
  { key: 'all', label: '全部' },
  { key: 'pinned', label: '置顶' },
  { key: 'group', label: '群聊' },
  { key: 'care', label: '密友' },
])
export const MESSAGE_GROUP_KEYS = Object.freeze(MESSAGE_GROUPS.map((group) => group.key))
const ORDER_KEY_PREFIX = 'message_filter_order_v1_'
// The stored name of each key; the others are stored under their own names.
const STORED_NAMES = Object.freeze({ care: 'specialCare' })
const KEY_OF_NAME = new Map(MESSAGE_GROUP_KEYS.map((key) => [STORED_NAMES[key] ?? key, key]))

export const messageGrouping = ref([...MESSAGE_GROUP_KEYS])

export function messageGroupingStorageKey() {
  const userId = text(storage.get(StorageKeys.activeUserId))
  return userId ? ORDER_KEY_PREFIX + userId : null
}

// "all" and then the known keys of `keys`, each once, in their order.
function withAllFirst(keys) {
  const rest = keys.filter((key) => key !== 'all' && MESSAGE_GROUP_KEYS.includes(key))
  return ['all', ...new Set(rest)]
}

export function parseMessageGrouping(raw) {
  let names
  try {
    names = JSON.parse(raw ?? '')
  } catch {
    return [...MESSAGE_GROUP_KEYS]
  }
  if (!Array.isArray(names)) return [...MESSAGE_GROUP_KEYS]
  return withAllFirst(names.map((name) => KEY_OF_NAME.get(name)).filter(Boolean))
}

export function reloadMessageGrouping() {
  const key = messageGroupingStorageKey()
  messageGrouping.value = parseMessageGrouping(key ? storage.get(key) : null)
  return messageGrouping.value
}

function save(keys) {
  const list = withAllFirst(keys)
  messageGrouping.value = list
  const key = messageGroupingStorageKey()
  if (key) storage.set(key, JSON.stringify(list.map((k) => STORED_NAMES[k] ?? k)))
  broadcastEvent(MESSAGE_GROUPING_UPDATED_EVENT, [...list])
}

export function setMessageGroupVisible(key, shown) {
  if (key === 'all' || !MESSAGE_GROUP_KEYS.includes(key)) return
  const list = messageGrouping.value
  if (shown === list.includes(key)) return
  save(shown ? [...list, key] : list.filter((k) => k !== key))
}

export function moveMessageGroup(key, step) {
  const list = [...messageGrouping.value]
  const from = list.indexOf(key)
  if (key === 'all' || from < 0) return
  const to = Math.min(list.length - 1, Math.max(1, from + Math.sign(step)))
  if (to === from) return
  list.splice(from, 1)
  list.splice(to, 0, key)
  save(list)
}

// A window event reloads from the store; a bus event carries the list itself. Returns
// the remover.
export function subscribeMessageGrouping(target = window) {
  const onWindowEvent = () => reloadMessageGrouping()
  target.addEventListener(MESSAGE_GROUPING_UPDATED_EVENT, onWindowEvent)
  const unlisten = listen(MESSAGE_GROUPING_UPDATED_EVENT, (event) => {
    if (Array.isArray(event.payload)) messageGrouping.value = withAllFirst(event.payload)
  }).catch(() => null)
  return () => {
    target.removeEventListener(MESSAGE_GROUPING_UPDATED_EVENT, onWindowEvent)
    unlisten.then((stop) => stop?.())
  }
}
