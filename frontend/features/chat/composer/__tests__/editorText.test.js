// The composer field's text: what each kind of node serialises to, drafts rebuilt into
// nodes, and Backspace/Delete taking whole atoms.
import { beforeEach, describe, expect, it } from 'vitest'
import {
  atomBesideCaret,
  collectMentions,
  createEmojiNode,
  createMentionNode,
  renderDraft,
  serializeEditor,
  textBeforeCaret,
  textMentionsAll,
} from '../editorText.js'

let root
beforeEach(() => {
  document.body.innerHTML = '<div data-composer-root></div>'
  root = document.body.firstElementChild
})

const build = (...parts) =>
  root.replaceChildren(
    ...parts.map((part) => {
      if (typeof part === 'string') return document.createTextNode(part)
      if (part.emoji) return createEmojiNode(document, part.emoji)
      if (part.mention) return createMentionNode(document, part.mention)
      if (part.br) return document.createElement('br')
      const div = document.createElement('div')
      div.textContent = part.div
      return div
    }),
  )

describe('serializing the field', () => {
  it.each([
    ['plain text', ['你好'], '你好'],
    ['an emoji between words', ['a', { emoji: 'smile' }, 'b'], 'a[e:smile]b'],
    ['a mention keeps its label', [{ mention: { userId: 'u1', label: '小明' } }, ' 来'], '@小明 来'],
    ['a break in the middle', ['a', { br: true }, 'b'], 'a\nb'],
    ['the caret-keeping last break is dropped', ['a', { br: true }, { br: true }], 'a\n'],
    ['a lone last break counts for nothing', ['a', { br: true }], 'a'],
    ['CRLF in a text node', ['a\r\nb\rc'], 'a\nb\nc'],
    ['zero-width spaces go', ['a\u200bb\u200b'], 'ab'],
    ['non-breaking spaces are blanks', ['a\u00a0\u00a0b'], 'a  b'],
    ['a block a browser made starts a line', ['a', { div: 'b' }], 'a\nb'],
  ])('%s', (_, parts, expected) => {
    build(...parts)
    expect(serializeEditor(root)).toBe(expected)
  })

  it.each([
    ['text with emoji and lines', 'a[e:smile]\nb'],
    ['a trailing line feed', 'hello\n'],
    ['two empty lines', 'a\n\n\nb'],
    ['a token without id stays text', 'x[e:]y'],
  ])('rebuilds a draft unchanged: %s', (_, draft) => {
    renderDraft(root, draft)
    expect(serializeEditor(root)).toBe(draft)
  })

  it('renders a draft with markup as text, never as elements', () => {
    renderDraft(root, '<img src=x onerror=alert(1)>')
    expect(root.querySelector('img')).toBeNull()
    expect(serializeEditor(root)).toBe('<img src=x onerror=alert(1)>')
  })
})

describe('mentions', () => {
  it('collects distinct user ids and the all mark', () => {
    build(
      { mention: { userId: 'u1', label: 'A' } },
      ' ',
      { mention: { userId: 'all', label: '所有人' } },
      { mention: { userId: 'u1', label: 'A' } },
      { mention: { userId: 'u2', label: 'B' } },
    )
    expect(collectMentions(root)).toEqual({ atUserList: ['u1', 'u2'], atAll: true })
  })

  it.each([
    ['@所有人 开会', true],
    ['开会 @所有人', true],
    ['mail@所有人', false],
    ['所有人', false],
  ])('"%s" written out mentions everyone: %s', (value, expected) => {
    expect(textMentionsAll(value)).toBe(expected)
  })
})

describe('the caret beside atoms', () => {
  const caretAt = (node, offset) => {
    const range = document.createRange()
    range.setStart(node, offset)
    range.collapse(true)
    return range
  }

  it('finds the emoji right before the caret at the start of the next text', () => {
    build('a', { emoji: 'smile' }, 'b')
    const after = root.childNodes[2]
    expect(atomBesideCaret(root, caretAt(after, 0), true)?.getAttribute('data-emoji-id')).toBe('smile')
    expect(atomBesideCaret(root, caretAt(after, 1), true)).toBeNull()
    // Backspace removes the whole token from the draft.
    atomBesideCaret(root, caretAt(after, 0), true).remove()
    expect(serializeEditor(root)).toBe('ab')
  })

  it('steps over empty and zero-width text and finds breaks and mentions forward', () => {
    build('a', '\u200b', { br: true }, 'b')
    expect(atomBesideCaret(root, caretAt(root.childNodes[0], 1), false)?.tagName).toBe('BR')
    build('x', { mention: { userId: 'u1', label: 'A' } })
    expect(atomBesideCaret(root, caretAt(root, 2), true)?.getAttribute('data-mention-id')).toBe('u1')
  })

  it('reads the text up to the caret for the mention query', () => {
    build('hi', { br: true }, '@xi', 'ao')
    expect(textBeforeCaret(root, caretAt(root.childNodes[2], 3))).toBe('hi\n@xi')
  })
})
