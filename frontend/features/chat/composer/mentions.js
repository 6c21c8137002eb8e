// Mentions in group chats: when the list opens, its options, and the rules for adding one.
import { text } from '../../../api/envelope.js'

export const MENTION_LIST_LIMIT = 80
export const MENTION_MAX_USERS = 30
export const MENTION_SEARCH_DELAY_MS = 180
export const MENTION_PAGE = 50
export const ALL_LABEL = '所有人'
export const AT_ALL_REFUSED = '仅群主或管理员可 @所有人'
export const MENTION_TEXTS = Object.freeze({
  already: '已添加该提醒',
  tooMany: `一次最多提醒 ${MENTION_MAX_USERS} 人`,
  header: '选择提醒成员',
  searching: '搜索中...',
  loading: '正在搜索群成员...',
  none: '没有匹配的成员',
  hintAdmin: '继续输入成员名称搜索，或直接选择 @所有人',
  hint: '继续输入成员名称搜索',
  allSubtitle: '通知群内所有成员',
})

export const canMentionAll = (role) => /owner|admin/i.test(text(role))

// The query of an "@" being typed (text after it up to the caret), or null.
export function mentionQuery(beforeCaret) {
  const value = String(beforeCaret ?? '')
  const at = value.lastIndexOf('@')
  if (at < 0) return null
  if (at > 0 && !/\s/.test(value[at - 1])) return null
  const query = value.slice(at + 1)
  return /[\s@]/.test(query) ? null : query
}

const collator = typeof Intl !== 'undefined' ? new Intl.Collator('zh-Hans-CN', { sensitivity: 'base', numeric: true }) : null
const compare = (a, b) => (collator ? collator.compare(a, b) : a.localeCompare(b))

// The list's options: [{ userId, label, subtitle, all? }].
export function mentionOptions(members, { query = '', selfId = '', mayMentionAll = false } = {}) {
  const word = text(query).toLowerCase()
  const options = []
  for (const member of members ?? []) {
    const userId = text(member?.userID)
    if (!userId || userId === selfId) continue
    const nameCard = text(member.nameCard)
    const nick = text(member.nick)
    const label = nameCard || nick || userId
    const subtitle = nameCard && nick && nameCard !== nick ? (label === nameCard ? nick : nameCard) : ''
    if (word && ![label, subtitle, userId].some((value) => value.toLowerCase().includes(word))) continue
    if (options.some((option) => option.userId === userId)) continue
    options.push({ userId, label, subtitle })
  }
  options.sort((a, b) => compare(a.label, b.label) || compare(a.userId, b.userId))
  const list = options.slice(0, MENTION_LIST_LIMIT)
  if (mayMentionAll && (!word || ['@所有人', ALL_LABEL, 'all'].some((value) => value.includes(word)))) {
    list.unshift({ userId: 'all', label: ALL_LABEL, subtitle: MENTION_TEXTS.allSubtitle, all: true })
  }
  return list
}

/**
 * The label a picked member gets beside the mentions already in the field ([{ userId,
 * label }]); throws the refusal's text.
 */
export function mentionLabelFor(option, existing) {
  if (option.all) return ALL_LABEL
  const present = existing ?? []
  if (present.some((entry) => entry.userId === option.userId)) throw new Error(MENTION_TEXTS.already)
  if (present.filter((entry) => entry.userId !== 'all').length >= MENTION_MAX_USERS) throw new Error(MENTION_TEXTS.tooMany)
  const label = text(option.label) || '群成员'
  const clash = present.some((entry) => entry.userId !== option.userId && (entry.label === label || entry.label.startsWith(`${label}(`)))
  return clash ? `${label}(${option.userId.slice(-4)})` : label
}
