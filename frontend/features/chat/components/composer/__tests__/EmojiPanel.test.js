// The emoji panel: default emoji go into the field and the recent list; stickers are
// sent with their source, shown from the desktop file cache's still previews and
// animated (their own address) only while hovered.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'
import EmojiPanel from '../EmojiPanel.vue'

const flush = async () => {
  for (let i = 0; i < 4; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}

const sticker = (id) => ({ id, name: `s${id}`, url: `http://h/${id}.gif`, fileHash: `h${id}`, assetType: 'gif' })
const repository = {
  fetchTabs: async () => [
    { type: 'default', title: '默认表情' },
    { type: 'favorite', title: '' },
    { type: 'pack', packId: '1001', title: '小圆脸', tabIconUrl: 'http://h/icon.png' },
    { type: 'pack', packId: '1001', title: '重复' },
  ],
  fetchMyPanelPacks: async () => [{ id: '1002', title: '', coverUrl: 'http://h/cover.png' }],
  fetchFavorites: async () => [sticker('7')],
  fetchPackStickers: async (packId) => (packId === '1001' ? [sticker('11'), sticker('12')] : []),
  removeFavorite: vi.fn(async () => {}),
}
const fileCache = { isSupported: () => true, resolveStickerAsset: vi.fn(async ({ assetId }) => (assetId === '11' ? 'blob:still-11' : '')) }

beforeEach(() => {
  vi.stubGlobal('fetch', async () => ({ ok: true, json: async () => ['/emoji_default/72-72/smile.png', '/emoji_default/72-72/cry.png'] }))
  vi.useFakeTimers({ shouldAdvanceTime: true })
})
afterEach(() => {
  unmountAll()
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('the emoji panel', () => {
  it('lists distinct pack tabs after default and favorites; chooses default emoji and remembers them', async () => {
    const { root, events } = mount(EmojiPanel, { repository, fileCache })
    await flush()
    expect([...root.querySelectorAll('[data-testid^="emoji-tab-"]')].map((tab) => tab.getAttribute('data-testid'))).toEqual([
      'emoji-tab-default',
      'emoji-tab-favorite',
      'emoji-tab-pack-1001',
      'emoji-tab-pack-1002',
    ])
    root.querySelector('[data-testid="emoji-default-cry"]').click()
    await flush()
    expect(events).toEqual([['select-default', 'cry']])
    expect(root.querySelector('[data-testid="emoji-recent-cry"]')).not.toBeNull()
    expect(root.querySelector('[data-testid="emoji-default-smile"]').title).toBe('[e:smile]')
  })

  it('sends a pack sticker from its still preview, animating it only while hovered', async () => {
    const { root, events } = mount(EmojiPanel, { repository, fileCache })
    await flush()
    root.querySelector('[data-testid="emoji-tab-pack-1001"]').click()
    await flush()
    await vi.advanceTimersByTimeAsync(60)
    await flush()
    const cell = root.querySelector('[data-testid="sticker-11"]')
    expect(cell.querySelector('img').getAttribute('src')).toBe('blob:still-11')
    expect(root.querySelector('[data-testid="sticker-12"] img').getAttribute('src')).toBe('http://h/12.gif')
    cell.dispatchEvent(new Event('mouseenter'))
    await vi.advanceTimersByTimeAsync(150)
    expect(cell.querySelector('img').getAttribute('src')).toBe('http://h/11.gif')
    cell.dispatchEvent(new Event('mouseleave'))
    await nextTick()
    expect(cell.querySelector('img').getAttribute('src')).toBe('blob:still-11')
    cell.click()
    expect(events).toEqual([['select-sticker', { source: 'store', packId: '1001', assetId: '11', url: 'http://h/11.gif', hash: 'h11' }]])
    expect(fileCache.resolveStickerAsset).toHaveBeenCalledWith(expect.objectContaining({ assetId: '11', packId: '1001', preferPreview: true }))
  })

  it('sends favorites as such and removes one after the confirmation', async () => {
    const { root, events } = mount(EmojiPanel, { repository, fileCache })
    await flush()
    root.querySelector('[data-testid="emoji-tab-favorite"]').click()
    await flush()
    const cell = root.querySelector('[data-testid="sticker-7"]')
    cell.click()
    expect(events[0]).toEqual(['select-sticker', { source: 'favorite', packId: '', assetId: '7', url: 'http://h/7.gif', hash: 'h7' }])
    cell.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))
    await flush()
    // The question lies over the window, yet counts as inside the panel for the composer.
    const question = document.body.querySelector('[data-composer-emoji] [role="alertdialog"]')
    expect(question.textContent).toContain('确定从「我的表情」中删除该表情吗？')
    question.querySelector('[data-testid="emoji-remove-confirm"]').click()
    await flush()
    expect(repository.removeFavorite).toHaveBeenCalledWith('7')
  })
})
