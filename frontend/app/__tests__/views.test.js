import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount, unmountAll } from '../../test/mount.js'

afterEach(() => {
  unmountAll()
  vi.restoreAllMocks()
})

// The registry the areas fill and the components a window drawn with Vue shows from it.
async function load() {
  vi.resetModules()
  return { ...(await import('../viewRegistry.js')), ...(await import('../views.js')) }
}

const Login = defineComponent({ props: { view: { type: String, default: '' } }, setup: (props) => () => h('p', { class: 'login-view' }, props.view) })

async function show(viewComponentFor, view) {
  const { root } = mount(viewComponentFor(view), { view })
  await vi.waitFor(() => expect(root.innerHTML !== '<!---->' && !root.querySelector('[data-testid="pane-loading"]')).toBe(true))
  return root
}

describe('registered views', () => {
  it('loads a view only when it is shown, once', async () => {
    const { registerView, viewComponentFor } = await load()
    const loader = vi.fn(async () => Login)
    registerView('login', loader)
    expect(loader).not.toHaveBeenCalled()
    expect((await show(viewComponentFor, 'login')).querySelector('.login-view').textContent).toBe('login')
    await show(viewComponentFor, 'login')
    expect(loader).toHaveBeenCalledTimes(1)
  })

  it('preloads a view with the same one load, and a view nobody registered as nothing', async () => {
    const { preloadView, registerView, viewComponentFor } = await load()
    const loader = vi.fn(async () => Login)
    registerView('login', loader)
    await preloadView('login')
    await preloadView('home')
    expect(loader).toHaveBeenCalledTimes(1)
    expect((await show(viewComponentFor, 'login')).querySelector('.login-view')).not.toBeNull()
    expect(loader).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['nobody registered', () => {}],
    ['the module fails to load', (registerView) => registerView('home', () => Promise.reject(new Error('chunk missing')))],
  ])('shows the window frame when %s', async (_, register) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { registerView, viewComponentFor } = await load()
    register(registerView)
    const root = await show(viewComponentFor, 'home')
    expect(root.querySelector('.window-frame').dataset.view).toBe('home')
    expect(logged.mock.calls.length > 0).toBe(register.length > 0)
  })

  it("shows the window's frame over the loading state while the view's code arrives", async () => {
    const { registerView, viewComponentFor } = await load()
    registerView('settings', () => new Promise(() => {}))
    const { root } = mount(viewComponentFor('settings'), { view: 'settings' })
    await vi.waitFor(() => expect(root.querySelector('.window-frame [data-testid="pane-loading"]')).not.toBeNull())
    expect(root.querySelector('.window-frame').dataset.view).toBe('settings')
  })

  it('refuses a view registered twice or without a loader', async () => {
    const { registerView } = await load()
    registerView('login', async () => Login)
    expect(() => registerView('login', async () => Login)).toThrow('registered twice')
    expect(() => registerView('home', Login)).toThrow('loader')
  })
})

describe('registered overlays', () => {
  it('keeps them in order, refuses a name twice, and renders nothing for one that fails to load', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { registerOverlay, registeredOverlays } = await load()
    registerOverlay('confirm', async () => Login)
    registerOverlay('broken', () => Promise.reject(new Error('chunk missing')))
    expect(() => registerOverlay('confirm', async () => Login)).toThrow('registered twice')
    expect(() => registerOverlay('mask', Login)).toThrow('loader')
    const [confirm, broken] = registeredOverlays()
    expect([confirm.name, broken.name]).toEqual(['confirm', 'broken'])
    const { root } = mount(broken.component)
    await vi.waitFor(() => expect(logged).toHaveBeenCalled())
    expect(root.textContent).toBe('')
  })

  it('adds those of areas that load after the root mounted to the list it already shows', async () => {
    const { registerOverlay, registeredOverlays } = await load()
    registerOverlay('early', async () => Login)
    const shown = registeredOverlays()
    registerOverlay('later', async () => Login)
    expect(registeredOverlays()).toBe(shown)
    expect(shown.map((overlay) => overlay.name)).toEqual(['early', 'later'])
  })
})
