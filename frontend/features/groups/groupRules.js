// The rules the group views share: invite links, the lenient reading of stored join and
// invite options, the two role tables, whether a mute is still running, mute durations,
// the name a group gets when none is typed, and the order of members.
export { muteDurationText } from '../../shared/format/durations.js'

// ---- invite links ------------------------------------------------------------------

const GROUP_NO = /^[A-Za-z0-9]{1,32}$/

// The group number an input stands for: the `groupNo` of an invite link ("type=group"),
// else the input as given.
export function groupNoOfInput(input) {
  const value = String(input ?? '').trim()
  if (!value.includes('type=group')) return value
  try {
    const url = new URL(value)
    const groupNo = url.searchParams.get('groupNo') ?? ''
    if (url.searchParams.get('type') === 'group' && GROUP_NO.test(groupNo)) return groupNo
  } catch {
    // not an address: the input as given
  }
  return value
}

// ---- join and invite options -------------------------------------------------------

export const JOIN_OPTIONS = Object.freeze([
  { value: 'FreeAccess', label: '自由加入', hint: '搜到群号的人申请后直接入群' },
  { value: 'NeedPermission', label: '需要审批', hint: '申请后由群主或管理员在「联系人 → 入群申请」审批' },
  { value: 'DisableApply', label: '禁止加入', hint: '不接受任何入群申请，只能由成员邀请' },
])
export const INVITE_OPTIONS = Object.freeze([
  { value: 'DisableInvite', label: '禁止邀请', hint: '成员不能邀请他人入群' },
  { value: 'FreeAccess', label: '邀请直接通过', hint: '成员邀请后直接入群' },
  { value: 'NeedPermission', label: '邀请需审批', hint: '成员邀请后需审批' },
])
export const UNSET_OPTION_LABEL = '未设置'

function lenientOption(stored, disableValue) {
  const lower = String(stored ?? '').toLowerCase()
  if (lower.includes('disable') || lower.includes('forbid')) return disableValue
  if (lower.includes('need') || lower.includes('auth') || lower.includes('permission')) return 'NeedPermission'
  if (lower.includes('free') || lower.includes('any')) return 'FreeAccess'
  return ''
}
export const readJoinOption = (stored) => lenientOption(stored, 'DisableApply')
export const readInviteOption = (stored) => lenientOption(stored, 'DisableInvite')

// ---- roles ---------------------------------------------------------------------------

const roleText = (role) => String(role ?? '').toUpperCase()
// Sidebar labels, member dialogs and the conversation header.
export const isOwnerRole = (role) => ['OWNER', '300', '400'].some((mark) => roleText(role).includes(mark))
export const isAdminRole = (role) => ['ADMIN', '200'].some((mark) => roleText(role).includes(mark))
// The management dialog reads "300" as an admin, not an owner.
export const isManageOwner = (role) => ['OWNER', '400'].some((mark) => roleText(role).includes(mark))
export const isManageAdmin = (role) => isManageOwner(role) || ['ADMIN', '200', '300'].some((mark) => roleText(role).includes(mark))
// Neither owner nor admin by the first table; an empty role is plain.
export const isPlainRole = (role) => !isOwnerRole(role) && !isAdminRole(role)

// ---- mutes ---------------------------------------------------------------------------

// A mute time (seconds or milliseconds since the epoch) that lies in the future.
export function muteInFuture(muteTime, nowMs = Date.now()) {
  const value = Number(muteTime)
  if (!Number.isFinite(value)) return false
  if (value > 1e12) return value > nowMs
  if (value > 1e9) return value > nowMs / 1000
  return false
}

// The mute's end in milliseconds, or 0.
export const muteEndMs = (muteTime) => {
  const value = Number(muteTime)
  if (!Number.isFinite(value)) return 0
  return value > 1e12 ? value : value > 1e9 ? value * 1000 : 0
}

export const MUTE_PRESETS = Object.freeze([
  { label: '10 分钟', seconds: 600 },
  { label: '1 小时', seconds: 3600 },
  { label: '12 小时', seconds: 43200 },
  { label: '1 天', seconds: 86400 },
  { label: '7 天', seconds: 604800 },
])
export const MUTE_UNITS = Object.freeze([
  { value: 'minute', label: '分钟', seconds: 60 },
  { value: 'hour', label: '小时', seconds: 3600 },
  { value: 'day', label: '天', seconds: 86400 },
])
export const MUTE_MAX_SECONDS = 365 * 86400

// { seconds } of a custom duration, or { error }.
export function customMuteSeconds(amount, unit) {
  const text = String(amount ?? '').trim()
  const count = /^\d+$/.test(text) ? Number(text) : 0
  const unitSeconds = MUTE_UNITS.find((entry) => entry.value === unit)?.seconds ?? 0
  if (!count || !unitSeconds) return { error: '请输入正整数' }
  const seconds = count * unitSeconds
  if (seconds > MUTE_MAX_SECONDS) return { error: '最长 365 天' }
  return { seconds }
}

// ---- names and order -----------------------------------------------------------------

export const GROUP_NAME_MAX = 30

// The first three chosen names joined by "、", "等" when more were chosen, cut to 30.
export function generatedGroupName(names) {
  const list = names.map((name) => String(name ?? '').trim()).filter(Boolean)
  if (!list.length) return ''
  const joined = list.slice(0, 3).join('、') + (list.length > 3 ? '等' : '')
  return [...joined].slice(0, GROUP_NAME_MAX).join('')
}

// remark, name card, nick, else id.
export const memberDisplayName = (member, remark = '') => String(remark || member?.nameCard || member?.nick || member?.userID || '').trim()

const collator = new Intl.Collator('zh-Hans-CN', { sensitivity: 'base', numeric: true })
const roleRank = (role) => (isOwnerRole(role) ? 0 : isAdminRole(role) ? 1 : 2)
// A member record is never changed in place (a new role comes as a new record), so its rank
// is read once per record, not again for every page of a group of thousands.
const ranks = new WeakMap()
function rankOf(member) {
  let rank = ranks.get(member)
  if (rank === undefined) ranks.set(member, (rank = roleRank(member.role)))
  return rank
}

// Owner, admins, others; each by name, then id. A member's rank and shown name are worked
// out once, not once per comparison: Chinese collation is the costly part.
const sortKey = (member, nameOf) => ({ member, rank: rankOf(member), name: nameOf(member) })
const compareKeys = (a, b) =>
  a.rank - b.rank || collator.compare(a.name, b.name) || (a.member.userID < b.member.userID ? -1 : a.member.userID > b.member.userID ? 1 : 0)

// `nameOf` gives a member's shown name.
export function sortMembers(members, nameOf = (member) => memberDisplayName(member)) {
  return members
    .map((member) => sortKey(member, nameOf))
    .sort(compareKeys)
    .map((key) => key.member)
}

// The same order for a list that grows page by page: `previous` is the last answer for a
// prefix of `members`. While the earlier members keep their rank and name, only the new
// ones are compared, each placed by binary search, so a page of a group of thousands costs
// about its own size; any other change sorts again. Answers { list, keys, sorted }.
export function orderMembers(members, nameOf = (member) => memberDisplayName(member), previous = null) {
  const keys = members.map((member) => sortKey(member, nameOf))
  const kept =
    previous &&
    previous.keys.length <= keys.length &&
    previous.keys.every((key, i) => key.member === keys[i].member && key.rank === keys[i].rank && key.name === keys[i].name)
  let sorted
  if (kept) {
    sorted = previous.sorted.slice()
    for (let i = previous.keys.length; i < keys.length; i++) sorted.splice(insertionIndex(sorted, keys[i]), 0, keys[i])
  } else {
    sorted = keys.slice().sort(compareKeys)
  }
  return { list: sorted.map((key) => key.member), keys, sorted }
}

function insertionIndex(sorted, key) {
  let low = 0
  let high = sorted.length
  while (low < high) {
    const middle = (low + high) >>> 1
    if (compareKeys(sorted[middle], key) < 0) low = middle + 1
    else high = middle
  }
  return low
}

// The first character of a name, else the fallback.
export const initialOf = (name, fallback) => [...String(name ?? '').trim()][0] ?? fallback

// Members found locally: name or id contains the keyword, any case.
export function filterMembers(members, keyword, nameOf = (member) => memberDisplayName(member)) {
  const word = String(keyword ?? '')
    .trim()
    .toLowerCase()
  if (!word) return members
  return members.filter((member) => nameOf(member).toLowerCase().includes(word) || String(member.userID).toLowerCase().includes(word))
}

// The notice or introduction to show: the chat service's text, unless it is a cut
// ("…" at the end) of the server's full text.
export function shownGroupText(imText, serverText) {
  const chat = String(imText ?? '')
  const full = String(serverText ?? '')
  if (chat.endsWith('…') && full.startsWith(chat.slice(0, -1))) return full
  return chat
}

const two = (value) => String(value).padStart(2, '0')
// An application's time (seconds): today "HH:mm", earlier this year "MM-DD HH:mm", else
// "YYYY-MM-DD".
export function applicationTime(seconds, nowMs = Date.now()) {
  const value = Number(seconds)
  if (!Number.isFinite(value) || value <= 0) return ''
  const at = new Date(value * 1000)
  const now = new Date(nowMs)
  const clock = `${two(at.getHours())}:${two(at.getMinutes())}`
  if (at.toDateString() === now.toDateString()) return clock
  if (at.getFullYear() === now.getFullYear()) return `${two(at.getMonth() + 1)}-${two(at.getDate())} ${clock}`
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`
}
