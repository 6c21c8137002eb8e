// Quick phrases in the composer: their variables, the slash list's query, matching and
// the notice shown when a phrase goes into the field instead of out.
export const DEFAULT_VARIABLE_NAMES = Object.freeze(['对方昵称', '我的昵称', '订单号', '游戏'])
export const SLASH_MAX_LENGTH = 21
export const SLASH_LIST_LIMIT = 30
export const IMAGES_NOT_SENT_NOTICE = '图片未发送，直接点这条快捷语可连同图片一起发'

const VARIABLE = /\{([\u4e00-\u9fff]{1,8})\}/g
const text = (value) => (value == null ? '' : String(value))

/**
 * The phrase with the conversation's values in place of its known variables. Unknown
 * names stay as written; known names without a value stay and are listed in `missing`.
 */
export function fillQuickPhrase(content, { variables = {}, variableNames = DEFAULT_VARIABLE_NAMES } = {}) {
  const known = new Set(variableNames?.length ? variableNames : DEFAULT_VARIABLE_NAMES)
  const missing = []
  const filled = text(content).replace(VARIABLE, (whole, name) => {
    if (!known.has(name)) return whole
    const value = text(variables?.[name]).trim()
    if (value) return value
    if (!missing.includes(name)) missing.push(name)
    return whole
  })
  return { text: filled, missing }
}

// The slash list's query for a draft, or null when the draft does not open it.
export function slashQuery(draft) {
  const value = text(draft)
  if (!value.startsWith('/') || value.includes('\n') || [...value].length > SLASH_MAX_LENGTH) return null
  return value.slice(1)
}

// Whether a phrase matches a query (on its filled text, case-insensitively).
export function phraseMatches(filledText, query) {
  const word = text(query).trim().toLowerCase()
  return !word || filledText.toLowerCase().includes(word)
}

// The notice for a phrase put into the field, or null.
export function fillNotice({ missing = [], imagesSkipped = false } = {}) {
  const parts = []
  if (missing.length) parts.push(`${missing.join('、')}无法自动填写，请修改后发送`)
  if (imagesSkipped) parts.push(IMAGES_NOT_SENT_NOTICE)
  return parts.length ? parts.join('；') : null
}

/**
 * What choosing a phrase does: { action "send", text, images } or { action "fill", text,
 * notice }. `fill` is the explicit "填入"; a phrase with missing variables is always filled.
 */
export function phraseChoice(phrase, context, { fill = false } = {}) {
  const { text: filled, missing } = fillQuickPhrase(phrase.content, context)
  const images = Array.isArray(phrase.imageUrls) ? phrase.imageUrls.filter(Boolean) : []
  if (fill || missing.length) return { action: 'fill', text: filled, notice: fillNotice({ missing, imagesSkipped: images.length > 0 }) }
  return { action: 'send', text: filled.trim() ? filled : '', images }
}

// The slash list: every role's phrases, personal first, distinct ids, matching, at most 30.
export function slashItems(panel, query, context) {
  const roles = panel?.roles ?? []
  const seen = new Set()
  const items = []
  for (const source of ['personal', 'platform']) {
    for (const role of roles) {
      for (const phrase of role[source] ?? []) {
        if (seen.has(phrase.id)) continue
        const { text: filled } = fillQuickPhrase(phrase.content, context)
        if (!phraseMatches(filled, query)) continue
        seen.add(phrase.id)
        const tag = roles.length > 1 ? (source === 'personal' ? `我的·${role.label}` : role.label) : ''
        items.push({ phrase, roleType: role.roleType, source, filled, tag })
        if (items.length >= SLASH_LIST_LIMIT) return items
      }
    }
  }
  return items
}

// The name of a downloaded phrase image: the address's last path segment.
export function phraseImageName(url, index) {
  try {
    const segment = decodeURIComponent(new URL(url, 'http://x/').pathname.split('/').pop() ?? '')
    if (segment) return segment
  } catch {
    // a broken address gets the default name
  }
  return `quick-phrase-${index + 1}.jpg`
}
