import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount, unmountAll } from '../../test/mount.js'

afterEach(unmountAll)

const Login = defineComponent({ setup: () => () => h('p', { class: 'login-view' }) })

describe('the areas registry', () => {
  it("registers each area's views, lazily, and its start-up hooks", async () => {
    vi.resetModules()
    const { viewComponentFor } = await import('../../app/views.js')
    const { startupHooks } = await import('../../app/startupHooks.js')
    const { installFeatures } = await import('../index.js')
    const loadLogin = vi.fn(async () => Login)
    const gate = async () => 'home'
    installFeatures([{ views: { login: loadLogin } }, { startupHooks: { runStartupGate: gate } }, {}])
    expect(startupHooks.runStartupGate).toBe(gate)
    expect(loadLogin).not.toHaveBeenCalled()
    const { root } = mount(viewComponentFor('login'), { view: 'login' })
    await vi.waitFor(() => expect(root.querySelector('.login-view')).not.toBeNull())
  })

  it('installs the areas of the client', async () => {
    vi.resetModules()
    const { installFeatures } = await import('../index.js')
    expect(() => installFeatures()).not.toThrow()
  })
})
