/*
 * The popup beside the tray: the conversations with new messages, newest first, each
 * opening its conversation in the main window. Drawn in plain DOM, so the tray's window
 * loads no Vue. Peer texts only ever go in as text nodes; built-in emoji tokens become
 * their pictures.
 */
// The emoji helpers alone: the chat area's face would bring the chat client into this window.
import { defaultEmojiAssetUrl, splitDefaultEmojiText } from '../../../session/chat/payloads/emoji.js'
import { EMPTY_BODY, avatarLetter, headerSubtitle, rowTime, rowTitle, unreadBadge, useNotifyPopup } from '../composables/useNotifyPopup.js'
import './NotifyPopupView.css'

const SVG_NS = 'http://www.w3.org/2000/svg'

// The lucide icons the view shows, as lucide draws them.
const ICONS = {
  'bell-ring': [
    ['path', { d: 'M10.268 21a2 2 0 0 0 3.464 0' }],
    ['path', { d: 'M22 8c0-2.3-.8-4.3-2-6' }],
    ['path', { d: 'M3.262 15.326A1 1 0 0 0 4 17h16a1 1 0 0 0 .74-1.673C19.41 13.956 18 12.499 18 8A6 6 0 0 0 6 8c0 4.499-1.411 5.956-2.738 7.326' }],
    ['path', { d: 'M4 2C2.8 3.7 2 5.7 2 8' }],
  ],
  'check-check': [
    ['path', { d: 'M18 6 7 17l-5-5' }],
    ['path', { d: 'm22 10-7.5 7.5L13 16' }],
  ],
  inbox: [
    ['polyline', { points: '22 12 16 12 14 15 10 15 8 12 2 12' }],
    ['path', { d: 'M5.45 5.11 2 12v6a2 2 0 0 0 2 2h16a2 2 0 0 0 2-2v-6l-3.45-6.89A2 2 0 0 0 16.76 4H7.24a2 2 0 0 0-1.79 1.11z' }],
  ],
}

function icon(name, size) {
  const svg = document.createElementNS(SVG_NS, 'svg')
  const attributes = {
    xmlns: SVG_NS,
    width: size,
    height: size,
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': 2,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    class: `lucide lucide-${name}-icon lucide-${name}`,
    'aria-hidden': 'true',
  }
  for (const [attribute, value] of Object.entries(attributes)) svg.setAttribute(attribute, String(value))
  for (const [tag, shape] of ICONS[name]) {
    const child = document.createElementNS(SVG_NS, tag)
    for (const [attribute, value] of Object.entries(shape)) child.setAttribute(attribute, value)
    svg.append(child)
  }
  return svg
}

// An element with its attributes and children; strings become text nodes.
function el(tag, attributes = {}, ...children) {
  const element = document.createElement(tag)
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value)
  element.append(...children)
  return element
}

const rowId = (item) => `notify-popup-row-${item.conversationId}`

// What a row shows of an item; `broken` holds the avatars that failed to load.
function rowContent(item, broken) {
  return {
    title: rowTitle(item),
    letter: avatarLetter(item),
    avatar: item.avatar && !broken.has(item.avatar) ? item.avatar : '',
    time: rowTime(item.timestamp),
    segments: splitDefaultEmojiText(item.body || EMPTY_BODY),
    badge: unreadBadge(item.unread),
  }
}

// Adds the view to `target`; returns the unmount.
export function mount(target) {
  const popup = useNotifyPopup()
  // Avatars that failed to load show the letter instead.
  const brokenAvatars = new Set()

  const subtitle = el('span', { class: 'notify-popup-subtitle', 'data-testid': 'notify-popup-subtitle' })
  const list = el('ul', { class: 'notify-popup-list', 'data-testid': 'notify-popup-list' })
  const empty = el('div', { class: 'notify-popup-empty', 'data-testid': 'notify-popup-empty' }, icon('inbox', 18), el('span', {}, '当前没有待处理的新提醒'))
  const dismissAll = el(
    'button',
    { type: 'button', class: 'notify-popup-action', 'data-testid': 'notify-popup-dismiss-all' },
    icon('check-check', 14),
    '忽略全部 ',
  )
  const openMain = el('button', { type: 'button', class: 'notify-popup-action notify-popup-primary', 'data-testid': 'notify-popup-open-main' }, '打开奎洛')
  const section = el(
    'section',
    { class: 'notify-popup', 'data-testid': 'notify-popup' },
    el(
      'header',
      { class: 'notify-popup-header' },
      el('span', { class: 'notify-popup-mark', 'aria-hidden': 'true' }, icon('bell-ring', 14)),
      el('span', { class: 'notify-popup-title' }, '奎洛'),
      subtitle,
    ),
    empty,
    el('footer', { class: 'notify-popup-footer' }, dismissAll, openMain),
  )

  // Rows by conversation: a row whose content is unchanged keeps its elements, so focus
  // and loaded pictures stay.
  const rows = new Map()

  function drawRow(row, content) {
    const avatar = content.avatar
      ? el('img', { class: 'notify-popup-avatar', src: content.avatar, alt: '' })
      : el('span', { class: 'notify-popup-avatar notify-popup-letter', 'aria-hidden': 'true' }, content.letter)
    if (content.avatar) {
      avatar.addEventListener('error', () => {
        brokenAvatars.add(content.avatar)
        draw(popup.state())
      })
    }
    const body = el(
      'span',
      { class: 'notify-popup-body' },
      ...content.segments.map((segment) =>
        segment.type === 'emoji' ? el('img', { class: 'notify-popup-emoji', src: defaultEmojiAssetUrl(segment.value), alt: '[表情]' }) : segment.value,
      ),
    )
    row.button.replaceChildren(
      avatar,
      el(
        'span',
        { class: 'notify-popup-text' },
        el(
          'span',
          { class: 'notify-popup-line' },
          el('span', { class: 'notify-popup-name' }, content.title),
          el('span', { class: 'notify-popup-time' }, content.time),
        ),
        el('span', { class: 'notify-popup-line' }, body, el('span', { class: 'notify-popup-badge', 'data-testid': 'notify-popup-unread' }, content.badge)),
      ),
    )
  }

  function draw(state) {
    subtitle.textContent = headerSubtitle(state.totalCount)
    const kept = new Set()
    for (const item of state.items) {
      const key = item.conversationId
      // The main window sends one item per conversation.
      if (kept.has(key)) continue
      kept.add(key)
      let row = rows.get(key)
      if (!row) {
        const button = el('button', { type: 'button', class: 'notify-popup-row', 'data-testid': rowId(item) })
        row = { li: el('li', {}, button), button, item, shown: '' }
        button.addEventListener('click', () => popup.openItem(row.item))
        rows.set(key, row)
      }
      row.item = item
      const content = rowContent(item, brokenAvatars)
      const shown = JSON.stringify(content)
      if (shown !== row.shown) drawRow(row, content)
      row.shown = shown
      // Only a row out of place moves: a moved element loses focus.
      const at = list.children[kept.size - 1] ?? null
      if (at !== row.li) list.insertBefore(row.li, at)
    }
    for (const [key, row] of rows) {
      if (kept.has(key)) continue
      row.li.remove()
      rows.delete(key)
    }
    const showing = state.items.length > 0 ? list : empty
    if (showing.parentNode !== section) (showing === list ? empty : list).replaceWith(showing)
  }

  section.addEventListener('mouseenter', () => popup.setHovered(true))
  section.addEventListener('mouseleave', () => popup.setHovered(false))
  dismissAll.addEventListener('click', () => popup.dismissAll())
  openMain.addEventListener('click', () => popup.openMain())

  draw(popup.state())
  const unsubscribe = popup.subscribe(draw)
  target.append(section)
  popup.start()
  return () => {
    unsubscribe()
    popup.stop()
    section.remove()
  }
}
