import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount, unmountAll } from '../../test/mount.js'
import { scaled } from '../../../tests/waiting.mjs'

afterEach(unmountAll)

const Login = defineComponent({ setup: () => () => h('p', { class: 'login-view' }) })

// Each case loads the whole registry afresh; on a loaded machine that alone can take
// longer than the default five seconds.
describe('the areas registry', { timeout: scaled(30_000) }, () => {
  it("registers each area's views, lazily, its start-up hooks, and runs its install once", async () => {
    vi.resetModules()
    const { viewComponentFor } = await import('../../app/views.js')
    const { startupHooks } = await import('../../app/startupHooks.js')
    const { installFeatures } = await import('../index.js')
    const loadLogin = vi.fn(async () => Login)
    const gate = async () => 'home'
    const install = vi.fn()
    installFeatures([{ views: { login: loadLogin } }, { startupHooks: { runStartupGate: gate }, install }, {}])
    expect(startupHooks.runStartupGate).toBe(gate)
    expect(install).toHaveBeenCalledTimes(1)
    expect(loadLogin).not.toHaveBeenCalled()
    const { root } = mount(viewComponentFor('login'), { view: 'login' })
    await vi.waitFor(() => expect(root.querySelector('.login-view')).not.toBeNull())
  })

  it('installs the areas of the client, those of the workspace after the rest', async () => {
    vi.resetModules()
    const { installFeatures } = await import('../index.js')
    const { AREAS, LATER_AREAS } = await import('../windows/login-main.js')
    const later = await LATER_AREAS()
    expect(() => installFeatures(AREAS)).not.toThrow()
    expect(() => installFeatures(later)).not.toThrow()
    expect(window.__quilloChat).toBeUndefined()
    expect(window.__quilloConversations).toBeUndefined()
  })

  it("gives each kind of window the areas that register the view it shows first, and its root: the start-up root in the main window only, the tray's without Vue", async () => {
    vi.resetModules()
    // What each window module mounts with Vue, by root component.
    vi.doMock('../../app/vueRoot.js', () => ({ vueRoot: (root) => ({ vueRoot: root }) }))
    try {
      const { MAIN_WINDOW_KIND, WINDOW_KINDS } = await import('../../app/windows/kinds.js')
      const { default: MainApp } = await import('../../app/MainApp.vue')
      const { default: PopupApp } = await import('../../app/PopupApp.vue')
      const { mountPlainPopup } = await import('../../app/plainPopupRoot.js')
      for (const { kind, view } of WINDOW_KINDS) {
        const { AREAS, mount } = await import(`../windows/${kind}.js`)
        expect(
          AREAS.some((area) => typeof area.views?.[view] === 'function'),
          kind,
        ).toBe(true)
        expect(mount, kind).toEqual(kind === MAIN_WINDOW_KIND ? { vueRoot: MainApp } : kind === 'notify-popup' ? mountPlainPopup : { vueRoot: PopupApp })
      }
    } finally {
      vi.doUnmock('../../app/vueRoot.js')
    }
  })

  it("installs a window's areas by its kind and resolves to its root's mount", async () => {
    vi.resetModules()
    const { installWindowFeatures } = await import('../index.js')
    const { viewComponentFor } = await import('../../app/views.js')
    const { default: WindowFrame } = await import('../../app/WindowFrame.vue')
    const { mountPlainPopup } = await import('../../app/plainPopupRoot.js')
    expect(await installWindowFeatures('notify-popup')).toBe(mountPlainPopup)
    expect(viewComponentFor('notify-popup')).not.toBe(WindowFrame)
    expect(viewComponentFor('home')).toBe(WindowFrame)
  })

  it('refuses a kind of window it has no areas for', async () => {
    vi.resetModules()
    const { installWindowFeatures } = await import('../index.js')
    await expect(installWindowFeatures('no-such-window')).rejects.toThrow('no-such-window')
  })

  it('exposes the chat client and the conversation list only to a page the end-to-end harness marked', async () => {
    vi.resetModules()
    window.__QUILLO_E2E__ = true
    try {
      const { installWindowFeatures } = await import('../index.js')
      const { imService } = await import('../../session/chat/imService.js')
      const { conversationListStore } = await import('../conversations/stores/conversationListStore.js')
      // The back doors are their own modules, loaded once the page is known to be marked;
      // a marked page takes the workspace's areas before it mounts.
      await installWindowFeatures('login-main')
      expect(window.__quilloChat.imService).toBe(imService)
      expect(Object.isFrozen(window.__quilloChat)).toBe(true)
      expect(window.__quilloConversations.store).toBe(conversationListStore)
      expect(Object.isFrozen(window.__quilloConversations)).toBe(true)
    } finally {
      delete window.__QUILLO_E2E__
      delete window.__quilloChat
      delete window.__quilloConversations
    }
  })
})
