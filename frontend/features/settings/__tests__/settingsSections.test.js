// The storage section (emoji cache statistics and clearing) and the authorisation panel,
// mounted with the pane's context.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { storage } from '../../../app/storage.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { useWorkbenchDialog } from '../../../shared/components/WorkbenchDialog/useWorkbenchDialog.js'
import SettingsStorageSection from '../components/SettingsStorageSection.vue'
import { SETTINGS_CONTEXT } from '../components/settingsContext.js'
import ThirdPartyAuthorizationsPanel from '../components/ThirdPartyAuthorizationsPanel.vue'
import { formatClearedAt, useEmojiCacheSection } from '../composables/useEmojiCacheSection.js'
import { authorizationStore } from '../stores/authorizationStore.js'

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const toasts = []
const notify = { success: (m) => toasts.push(['success', m]), error: (m) => toasts.push(['error', m]) }

beforeEach(() => {
  for (const key of storage.keys()) storage.remove(key)
  storage.set('active_user_id', 'u7')
  toasts.length = 0
})
afterEach(() => {
  unmountAll()
  vi.useRealTimers()
})

function cacheFakes({ stats = { rootDir: '/c', totalBytes: 10239, assetCount: 4, packCount: 1, supported: true }, failClear = false } = {}) {
  const calls = { stats: 0, clear: 0, memory: 0, persistent: 0 }
  return {
    calls,
    fileCache: {
      getEmojiCacheStats: async () => (calls.stats++, stats),
      clearEmojiCache: async () => {
        calls.clear++
        if (failClear) throw new Error('')
        return { rootDir: '/c', totalBytes: 0, assetCount: 0, packCount: 0, supported: true }
      },
      clearMemoryCache: () => calls.memory++,
    },
    emojiStore: { clearPersistentCache: () => calls.persistent++ },
  }
}

describe('storage section', () => {
  it('stays busy two seconds even when the statistics answer at once, without repeating a load', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'Date'] })
    const { fileCache, emojiStore, calls } = cacheFakes()
    const emojiCache = useEmojiCacheSection({ fileCache, emojiStore, storage, notify })
    mount(SettingsStorageSection, {}, { provide: { [SETTINGS_CONTEXT]: { emojiCache } } })
    emojiCache.load()
    await vi.advanceTimersByTimeAsync(1999)
    expect($('settings-cache-loading').textContent).toContain('正在读取缓存信息...')
    expect(calls.stats).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    await nextTick()
    expect($('settings-cache-size').textContent).toBe('10.0 KB')
    expect($('settings-cache-counts').textContent).toBe('1 个表情包 / 4 个贴纸')
    expect($('settings-cache-badge').textContent.trim()).toBe('桌面端缓存')
    expect($('settings-cache-cleared-at').textContent).toBe('尚未清理')
  })

  it('clears the files, the memory and the stored lists, and shows the time', async () => {
    const { fileCache, emojiStore, calls } = cacheFakes()
    const emojiCache = useEmojiCacheSection({ fileCache, emojiStore, storage, notify, wait: async () => {}, now: () => new Date(2026, 0, 5, 9, 7).getTime() })
    mount(SettingsStorageSection, {}, { provide: { [SETTINGS_CONTEXT]: { emojiCache } } })
    await emojiCache.load()
    await Promise.all([emojiCache.clear(), emojiCache.clear()])
    await nextTick()
    expect(calls).toMatchObject({ clear: 1, memory: 1, persistent: 1 })
    expect($('settings-cache-size').textContent).toBe('0 B')
    expect($('settings-cache-cleared-at').textContent).toBe('2026-01-05 09:07')
    expect(storage.get('emoji_cache_last_cleared_at')).toBe(new Date(2026, 0, 5, 9, 7).toISOString())
    expect(toasts).toEqual([['success', '表情缓存已清理']])
  })

  it('reports failures with the fixed texts and keeps the clearing time', async () => {
    const { fileCache, emojiStore, calls } = cacheFakes({ failClear: true })
    fileCache.getEmojiCacheStats = async () => {
      throw new Error('')
    }
    const emojiCache = useEmojiCacheSection({ fileCache, emojiStore, storage, notify, wait: async () => {} })
    await emojiCache.load()
    await emojiCache.clear()
    expect(emojiCache.state.error).toBe('读取表情缓存失败')
    expect(toasts).toEqual([['error', '清理表情缓存失败']])
    expect(calls.persistent).toBe(0)
    expect(storage.get('emoji_cache_last_cleared_at')).toBeNull()
  })

  it('shows an unsupported environment read-only', async () => {
    const { fileCache, emojiStore } = cacheFakes({ stats: { rootDir: '', totalBytes: 0, assetCount: 0, packCount: 0, supported: false } })
    const emojiCache = useEmojiCacheSection({ fileCache, emojiStore, storage, notify, wait: async () => {} })
    mount(SettingsStorageSection, {}, { provide: { [SETTINGS_CONTEXT]: { emojiCache } } })
    await emojiCache.load()
    await nextTick()
    expect($('settings-cache-badge').textContent.trim()).toBe('当前环境不支持')
    expect($('settings-cache-clear').disabled).toBe(true)
  })

  it.each([
    ['', '尚未清理'],
    ['not a time', '尚未清理'],
  ])('clearing time %j reads %s', (value, text) => expect(formatClearedAt(value)).toBe(text))
})

describe('ThirdPartyAuthorizationsPanel', () => {
  const context = () => ({ dialog: useWorkbenchDialog(), notify, dropdown: ref(null) })

  it('shows the empty states of both tabs', async () => {
    mount(ThirdPartyAuthorizationsPanel, {}, { provide: { [SETTINGS_CONTEXT]: context() } })
    await nextTick()
    expect($('authorizations-empty').textContent).toContain('暂无网站授权记录')
    $('authorizations-tab-miniProgram').click()
    await nextTick()
    expect($('authorizations-empty').textContent).toContain('打开过的小程序会显示在这里')
  })

  it('changes a website rule, ignores the state in force, and deletes the record after asking', async () => {
    authorizationStore.set('web', 'maps.example', 'location', 'allow')
    const ctx = context()
    mount(ThirdPartyAuthorizationsPanel, {}, { provide: { [SETTINGS_CONTEXT]: ctx } })
    await nextTick()
    const card = $('authorization-card-maps.example')
    expect(card.textContent).toContain('已记录 1 项权限 · 允许 1 项')
    card.querySelector('button').click()
    await nextTick()
    const camera = () => card.querySelector('[data-testid="authorization-rule-camera"]')
    const location = () => card.querySelector('[data-testid="authorization-rule-location"]')
    location().querySelectorAll('button')[0].click()
    expect(toasts).toEqual([])
    camera().querySelectorAll('button')[1].click()
    await nextTick()
    expect(camera().textContent).toContain('已拒绝')
    location().querySelectorAll('button')[2].click()
    await nextTick()
    expect(toasts).toEqual([
      ['success', '授权设置已更新'],
      ['success', '已清除，下次将再次询问'],
    ])
    card.querySelector('[data-testid="authorization-delete"]').click()
    expect(ctx.dialog.request.value).toMatchObject({ title: '删除授权记录', message: '删除后，maps.example 下次使用相关能力时会重新询问。', danger: true })
    ctx.dialog.onConfirm()
    await nextTick()
    await nextTick()
    expect(authorizationStore.list('web')).toEqual([])
    expect($('authorizations-empty')).not.toBeNull()
  })

  it('lists mini programs with their records and deletes both after asking', async () => {
    authorizationStore.recordMiniProgramVisit({ host: 'game.app', title: '小游戏', description: '休闲' })
    authorizationStore.set('miniProgram', 'game.app', 'camera', 'allow')
    const ctx = context()
    mount(ThirdPartyAuthorizationsPanel, {}, { provide: { [SETTINGS_CONTEXT]: ctx } })
    $('authorizations-tab-miniProgram').click()
    await nextTick()
    const card = $('authorization-card-game.app')
    expect(card.textContent).toContain('休闲 · game.app')
    card.querySelector('button').click()
    await nextTick()
    expect(card.textContent).toContain('已存在授权记录')
    card.querySelector('[data-testid="authorization-delete-mini"]').click()
    ctx.dialog.onConfirm()
    await nextTick()
    await nextTick()
    expect(authorizationStore.listMiniPrograms()).toEqual([])
    expect(authorizationStore.get('miniProgram', 'game.app')).toBeNull()
    expect(toasts.at(-1)).toEqual(['success', '小程序记录已删除'])
  })
})
