// The share dialog draws only the rows in view, however many conversations there are, and
// keyboard moves bring the active row into the drawn window.
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import OrderSplitShareDialog from '../components/OrderSplitShareDialog.vue'

afterEach(unmountAll)

const conversations = Array.from({ length: 500 }, (_, i) => ({ id: `C2Cu${i}`, kind: 'c2c', userId: `u${i}`, title: `大神${i}`, sortTimeMs: 1000 - i }))
const listPage = async (cursor) => {
  const start = Number(cursor || 0)
  const list = conversations.slice(start, start + 100)
  return { ok: true, list, nextCursor: String(start + 100), finished: start + 100 >= conversations.length }
}

async function opened() {
  mount(OrderSplitShareDialog, { slotNo: 1, listPage })
  const list = () => document.querySelector('[data-testid="split-share-list"]')
  for (let i = 0; i < 50 && !list(); i++) await new Promise((resolve) => setTimeout(resolve, 0))
  // jsdom lays nothing out: the body's scroll position is kept as set.
  const body = document.querySelector('.share-body')
  let top = 0
  Object.defineProperty(body, 'scrollTop', {
    get: () => top,
    set: (value) => {
      top = value
    },
    configurable: true,
  })
  Object.defineProperty(body, 'clientHeight', { get: () => 480, configurable: true })
  return { list, search: document.querySelector('[data-testid="split-share-search"]') }
}
const drawnIds = () => [...document.querySelectorAll('[data-testid="split-share-row"]')].map((row) => row.dataset.userId)
const key = (target, name) => target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }))

describe('the share dialog with 500 conversations', () => {
  it('lists all of them but draws a window of rows', async () => {
    const { list } = await opened()
    expect(list().dataset.count).toBe('500')
    const ids = drawnIds()
    expect(ids[0]).toBe('u0')
    expect(ids.length).toBeLessThan(40)
    expect(Number.parseFloat(list().style.paddingBottom)).toBe((500 - ids.length) * 48)
  })

  it('draws the active row wherever the arrows take it, and a new query starts at the top', async () => {
    const { search } = await opened()
    key(search, 'ArrowUp')
    await nextTick()
    const active = document.getElementById(search.getAttribute('aria-activedescendant'))
    expect(active?.dataset.userId).toBe('u499')
    expect(drawnIds()).not.toContain('u0')
    search.value = 'u49'
    search.dispatchEvent(new Event('input'))
    await nextTick()
    await nextTick()
    expect(drawnIds().slice(0, 3)).toEqual(['u49', 'u490', 'u491'])
    expect(document.getElementById(search.getAttribute('aria-activedescendant'))?.dataset.userId).toBe('u49')
  })
})
