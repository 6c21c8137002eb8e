/*
 * The composer's rich field and its text. The field holds text nodes, line breaks and
 * two kinds of atoms: a default emoji (an 18 x 18 picture carrying its id) and a mention
 * ("@<label>" carrying a chat user id or "all"). Its text is what the draft and the
 * message carry: emoji as "[e:<id>]", mentions as their "@<label>", breaks as "\n".
 */
import { buildDefaultEmojiToken, defaultEmojiAssetUrl, splitDefaultEmojiText } from '../../../session/chat/payloads/emoji.js'

export const EMOJI_ATTR = 'data-emoji-id'
export const MENTION_ATTR = 'data-mention-id'
export const MENTION_ALL = 'all'
const BLOCKS = new Set(['DIV', 'P', 'LI'])

// Line feeds as "\n", no zero-width spaces, non-breaking spaces as blanks.
export function normalizeComposerText(value) {
  return String(value ?? '')
    .replace(/\r\n?/g, '\n')
    .replace(/\u200b/g, '')
    .replace(/\u00a0/g, ' ')
}

const isElement = (node) => node?.nodeType === 1
const isBreak = (node) => isElement(node) && node.tagName === 'BR'
export const isEmojiNode = (node) => isElement(node) && node.hasAttribute(EMOJI_ATTR)
export const isMentionNode = (node) => isElement(node) && node.hasAttribute(MENTION_ATTR)
// What Backspace and Delete remove as one unit.
export const isAtom = (node) => isBreak(node) || isEmojiNode(node) || isMentionNode(node)

function serializeChildren(parent, out) {
  const children = [...parent.childNodes]
  children.forEach((node, index) => {
    if (node.nodeType === 3) out.push(node.nodeValue)
    else if (isBreak(node)) {
      // The last break of the field only keeps the caret on an empty last line.
      if (!(parent.hasAttribute?.('data-composer-root') && index === children.length - 1)) out.push('\n')
    } else if (isEmojiNode(node)) out.push(buildDefaultEmojiToken(node.getAttribute(EMOJI_ATTR)))
    else if (isMentionNode(node)) out.push(node.textContent)
    else if (isElement(node)) {
      // Blocks a browser made (pasted markup, its own Enter) start on a line of their own.
      if (BLOCKS.has(node.tagName) && out.length && !out[out.length - 1].endsWith('\n')) out.push('\n')
      serializeChildren(node, out)
    }
  })
}

// The field's text (normalised as above).
export function serializeEditor(root) {
  const out = []
  serializeChildren(root, out)
  return normalizeComposerText(out.join(''))
}

export function createEmojiNode(doc, id) {
  const image = doc.createElement('img')
  image.setAttribute(EMOJI_ATTR, id)
  image.setAttribute('contenteditable', 'false')
  image.setAttribute('draggable', 'false')
  image.className = 'composer-emoji'
  image.width = 18
  image.height = 18
  image.alt = buildDefaultEmojiToken(id)
  image.src = defaultEmojiAssetUrl(id)
  return image
}

export function createMentionNode(doc, { userId, label }) {
  const span = doc.createElement('span')
  span.setAttribute(MENTION_ATTR, userId)
  span.setAttribute('data-mention-label', label)
  span.setAttribute('contenteditable', 'false')
  span.className = 'composer-mention'
  span.textContent = `@${label}`
  return span
}

// The nodes of a text: emoji tokens become emoji, line feeds breaks, and a trailing line
// feed gets the extra break that keeps the caret on the new line.
export function nodesOfText(doc, value) {
  const nodes = []
  const lines = normalizeComposerText(value).split('\n')
  lines.forEach((line, index) => {
    if (index > 0) nodes.push(doc.createElement('br'))
    for (const segment of splitDefaultEmojiText(line)) {
      if (segment.type === 'emoji') nodes.push(createEmojiNode(doc, segment.value))
      else if (segment.value) nodes.push(doc.createTextNode(segment.value))
    }
  })
  if (lines.length > 1 && lines[lines.length - 1] === '') nodes.push(doc.createElement('br'))
  return nodes
}

// Rebuilds the field from a draft.
export function renderDraft(root, value) {
  root.replaceChildren(...nodesOfText(root.ownerDocument, value))
}

// The mentions of the field: distinct user ids in order, and whether "all" is among them.
export function collectMentions(root) {
  const atUserList = []
  let atAll = false
  for (const node of root.querySelectorAll(`[${MENTION_ATTR}]`)) {
    const id = node.getAttribute(MENTION_ATTR).trim()
    if (id === MENTION_ALL) atAll = true
    else if (id && !atUserList.includes(id)) atUserList.push(id)
  }
  return { atUserList, atAll }
}

// The mentions already in the field: [{ userId, label }].
export function mentionsIn(root) {
  return [...root.querySelectorAll(`[${MENTION_ATTR}]`)].map((node) => ({
    userId: node.getAttribute(MENTION_ATTR),
    label: node.getAttribute('data-mention-label') ?? '',
  }))
}

// An "@所有人" written out counts as one: members see it as such either way.
export const textMentionsAll = (value) => /(^|\s)@所有人/.test(String(value ?? ''))

// The atom right before (`backward`) or after the collapsed caret, or null.
export function atomBesideCaret(root, range, backward) {
  if (!range?.collapsed || !root.contains(range.startContainer)) return null
  let { startContainer: node, startOffset: offset } = range
  if (node.nodeType === 3) {
    const length = node.nodeValue.length
    // Zero-width spaces are invisible: step over them.
    const text = node.nodeValue
    if (backward) {
      while (offset > 0 && text[offset - 1] === '\u200b') offset -= 1
      if (offset > 0) return null
    } else {
      while (offset < length && text[offset] === '\u200b') offset += 1
      if (offset < length) return null
    }
    let sibling = backward ? node.previousSibling : node.nextSibling
    while (sibling && sibling.nodeType === 3 && sibling.nodeValue.replace(/\u200b/g, '') === '')
      sibling = backward ? sibling.previousSibling : sibling.nextSibling
    return isAtom(sibling) ? sibling : null
  }
  let sibling = backward ? node.childNodes[offset - 1] : node.childNodes[offset]
  while (sibling && sibling.nodeType === 3 && sibling.nodeValue.replace(/\u200b/g, '') === '')
    sibling = backward ? sibling.previousSibling : sibling.nextSibling
  return isAtom(sibling) ? sibling : null
}

// Puts `nodes` at the range (replacing what it selects) and the caret after them.
export function insertNodesAt(range, nodes, selection) {
  range.deleteContents()
  const fragment = range.startContainer.ownerDocument.createDocumentFragment()
  for (const node of nodes) fragment.append(node)
  const last = nodes[nodes.length - 1]
  range.insertNode(fragment)
  if (!last) return
  range.setStartAfter(last)
  range.collapse(true)
  if (selection) {
    selection.removeAllRanges()
    selection.addRange(range)
  }
}

// The text from the start of the field to the caret (for the mention query).
export function textBeforeCaret(root, range) {
  if (!range || !root.contains(range.startContainer)) return ''
  const before = range.cloneRange()
  before.selectNodeContents(root)
  before.setEnd(range.startContainer, range.startOffset)
  const holder = root.ownerDocument.createElement('div')
  holder.append(before.cloneContents())
  const out = []
  serializeChildren(holder, out)
  return normalizeComposerText(out.join(''))
}
