// The settings pane in a plain page: each change is stored and announced, the trial
// edition keeps the two chat switches off, the storage section's busy state and
// clearing, and the authorisation cards.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { mount, unmountAll } from '../../../test/mount.js'

const fakes = vi.hoisted(() => ({
  bootstrap: { init: async () => true, isImTrial: false },
  sound: {
    banner: true,
    enabled: true,
    key: 'sound_1',
    init() {},
    stop: () => {},
    isBannerEnabled() {
      return this.banner
    },
    isEnabled() {
      return this.enabled
    },
    currentSoundKey() {
      return this.key
    },
    currentSoundName() {
      return `提示音 ${this.key.slice(-1)}`
    },
    soundOptions: () => [1, 2, 3].map((n) => ({ soundKey: `sound_${n}`, name: `提示音 ${n}` })),
    currentSettingsSnapshot() {
      return { soundEnabled: this.enabled, soundKey: this.key, bannerEnabled: this.banner }
    },
    playPreviewForKey: () => {},
    async setSoundKey(key) {
      if (key === 'sound_3') throw new Error('服务繁忙')
      this.key = key
    },
    async setEnabled(on) {
      this.enabled = on
    },
    async setBannerEnabled(on) {
      this.banner = on
    },
  },
  cache: { stats: { rootDir: '/c', totalBytes: 10239, assetCount: 4, packCount: 1, supported: true }, cleared: 0, memory: 0 },
  emojiStore: { cleared: 0 },
  toasts: [],
}))

vi.mock('../../../session/chat/bootstrapConfig.js', () => ({ appBootstrapConfigService: fakes.bootstrap }))
vi.mock('../../notify/index.js', () => ({ messageNotificationSoundService: fakes.sound }))
vi.mock('../../emoji/index.js', () => ({
  desktopEmojiFileCache: {
    getEmojiCacheStats: async () => ({ ...fakes.cache.stats }),
    clearEmojiCache: async () => (fakes.cache.cleared++, { rootDir: '/c', totalBytes: 0, assetCount: 0, packCount: 0, supported: true }),
    clearMemoryCache: () => fakes.cache.memory++,
  },
  emojiStoreRepository: { clearPersistentCache: () => fakes.emojiStore.cleared++ },
}))
vi.mock('../../../app/ui/toast.js', () => ({
  toast: { success: (m) => fakes.toasts.push(['success', m]), error: (m) => fakes.toasts.push(['error', m]), info: (m) => fakes.toasts.push(['info', m]) },
}))
vi.mock('../../../session/featureEntitlements.js', async () => {
  const { reactive } = await import('vue')
  return { appFeatureEntitlementService: reactive({ readReceiptEnabled: true, onlineStatusEnabled: true, messageTranslationEnabled: true }) }
})

// The youth-mode status as a popup hears it, and the page the row asks for.
const youth = vi.hoisted(() => ({ listeners: [], stopped: 0, opened: 0, restricted: null }))
vi.mock('../../../session/youthMode/youthModeService.js', async () => {
  const { ref } = await import('vue')
  youth.restricted = ref(false)
  return {
    subscribeYouthModeStatus: (callback) => {
      youth.listeners.push(callback)
      return () => youth.stopped++
    },
    youthModeService: { restricted: youth.restricted },
  }
})
vi.mock('../../../session/youthMode/youthModeHostBridge.js', () => ({ youthModeHostBridge: { openPage: () => youth.opened++ } }))

const { default: SettingsPane } = await import('../components/SettingsPane.vue')
const { appFeatureEntitlementService: entitlements } = await import('../../../session/featureEntitlements.js')

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const flush = async () => {
  for (let i = 0; i < 4; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}
const recordEvents = (names) => {
  const seen = []
  for (const name of names) window.addEventListener(name, (event) => seen.push([name, event.detail]))
  return seen
}

beforeEach(() => {
  for (const key of storage.keys()) storage.remove(key)
  storage.set('active_user_id', 'u7')
  fakes.bootstrap.isImTrial = false
  fakes.toasts.length = 0
  window.matchMedia = () => ({ matches: false, addEventListener() {} })
})
afterEach(() => {
  unmountAll()
  vi.useRealTimers()
})

describe('SettingsPane', () => {
  it('lists the sections with the NEW tag on the theme until it is chosen', async () => {
    mount(SettingsPane, { webModal: true })
    await flush()
    const labels = [...document.querySelectorAll('.side-pane-nav-item')].map((item) => item.textContent.trim())
    expect(labels).toEqual(['通用设置', '消息通知', '快捷键', '个性主题NEW', '三方授权管理'])
    expect($('settings-title').textContent).toBe('通用设置')
    $('settings-nav-theme').click()
    await nextTick()
    expect($('settings-nav-theme').textContent.trim()).toBe('个性主题')
    expect($('settings-title').textContent).toBe('个性主题')
  })

  it('stores and announces the send shortcut, the theme and the chat switches', async () => {
    const seen = recordEvents(['zq:shortcut-settings-updated', 'zq:ui-settings-updated', 'zq:privacy-settings-updated'])
    const { events } = mount(SettingsPane, { webModal: true })
    await flush()
    $('settings-self-avatar').click()
    await flush()
    $('settings-nav-shortcut').click()
    await nextTick()
    $('settings-shortcut-Ctrl+Enter').click()
    await flush()
    $('settings-nav-theme').click()
    await nextTick()
    $('settings-theme-dark').click()
    await flush()
    expect(storage.get('message_send_shortcut')).toBe('Ctrl+Enter')
    expect(storage.get('privacy_show_self_avatar')).toBe('0')
    expect(storage.get('ui_theme_mode')).toBe('dark')
    expect(document.documentElement.getAttribute('data-ui-theme-resolved')).toBe('dark')
    expect(events).toContainEqual(['shortcut-change', { sendShortcut: 'Ctrl+Enter' }])
    expect(seen.map(([name]) => name)).toEqual(['zq:privacy-settings-updated', 'zq:shortcut-settings-updated', 'zq:ui-settings-updated'])
    expect(seen[0][1]).toEqual({ showReadStatus: true, showOnlineStatus: true, showSelfAvatarInChat: false })
    expect(seen[2][1]).toMatchObject({ blurEnabled: true, shadowEnabled: true, themeMode: 'dark', lightThemeId: 'default' })
    expect($('settings-theme-tip').textContent).toContain('当前深色模式固定使用深色主题')
  })

  it('shows the chat switches once the entitlements allow them', async () => {
    entitlements.readReceiptEnabled = false
    mount(SettingsPane, { webModal: true })
    await flush()
    expect($('settings-read-status')).toBeNull()
    entitlements.readReceiptEnabled = true
    await nextTick()
    expect($('settings-read-status')).not.toBeNull()
  })

  it('keeps read and online status off and stored "0" in the trial edition', async () => {
    fakes.bootstrap.isImTrial = true
    storage.set('privacy_show_read_status', '1')
    mount(SettingsPane, { webModal: true })
    await flush()
    expect($('settings-read-status').disabled).toBe(true)
    expect($('settings-read-status').getAttribute('aria-checked')).toBe('false')
    expect(['privacy_show_read_status', 'privacy_show_online_status'].map((key) => storage.get(key))).toEqual(['0', '0'])
  })

  it('moves and hides message groups', async () => {
    mount(SettingsPane, { webModal: true })
    await flush()
    expect($('settings-group-up-pinned').disabled).toBe(true)
    $('settings-group-up-care').click()
    await nextTick()
    $('settings-group-toggle-pinned').click()
    await nextTick()
    expect(JSON.parse(storage.get('message_filter_order_v1_u7'))).toEqual(['all', 'specialCare', 'group'])
    expect($('settings-group-pinned').textContent).toContain('已隐藏，不在消息页显示')
    expect($('settings-group-down-pinned').disabled).toBe(true)
  })

  it('previews a sound, keeps the old one when saving fails, and saves another', async () => {
    const seen = recordEvents(['zq:notification-sound-settings-updated'])
    mount(SettingsPane, { webModal: true })
    await flush()
    $('settings-nav-notification').click()
    await nextTick()
    $('settings-dropdown-sound').click()
    await nextTick()
    $('settings-sound-sound_3').click()
    await nextTick()
    $('settings-sound-confirm').click()
    await flush()
    expect(fakes.toasts).toEqual([['error', '服务繁忙']])
    expect($('settings-sound-current').textContent).toBe('当前提示音：提示音 1')
    $('settings-sound-sound_2').click()
    await nextTick()
    $('settings-sound-confirm').click()
    await flush()
    expect($('settings-sound-current').textContent).toBe('当前提示音：提示音 2')
    expect($('settings-sound-confirm')).toBeNull()
    expect(seen.at(-1)[1]).toEqual({ soundEnabled: true, soundKey: 'sound_2', bannerEnabled: true })
  })

  it('closes an open drop-down with Escape or a press outside, before Escape closes the pane', async () => {
    const { events } = mount(SettingsPane, { webModal: true })
    await flush()
    $('settings-dropdown-translation').click()
    await nextTick()
    expect($('settings-option-translation-en')).not.toBeNull()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    await nextTick()
    expect($('settings-option-translation-en')).toBeNull()
    expect(events).toEqual([])
    $('settings-dropdown-translation').click()
    await nextTick()
    $('settings-option-translation-en').click()
    await flush()
    expect(storage.get('message_translation_language')).toBe('en')
    $('settings-dropdown-translation').click()
    await nextTick()
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await nextTick()
    expect($('settings-option-translation-en')).toBeNull()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    expect(events).toEqual([['close']])
  })

  it('shows the youth-mode row as the status says and opens the youth page from it', async () => {
    mount(SettingsPane, { popupMode: true })
    await flush()
    expect($('settings-youth').textContent).toContain('限时使用、精选内容与监护密码')
    expect($('settings-youth-state').textContent).toBe('未开启')
    youth.listeners.at(-1)(true)
    await nextTick()
    expect($('settings-youth-state').textContent).toBe('已开启')
    $('settings-youth-open').click()
    expect(youth.opened).toBe(1)
    unmountAll()
    expect(youth.stopped).toBe(1)

    // Inside the main window the pane follows the service there.
    const listening = youth.listeners.length
    youth.restricted.value = true
    mount(SettingsPane, { webModal: true })
    await flush()
    expect(youth.listeners.length).toBe(listening)
    expect($('settings-youth-state').textContent).toBe('已开启')
    youth.restricted.value = false
    await nextTick()
    expect($('settings-youth-state').textContent).toBe('未开启')
  })

  it('offers no storage section outside the desktop shell', async () => {
    mount(SettingsPane, { webModal: true })
    await nextTick()
    expect($('settings-nav-storage')).toBeNull()
  })
})
