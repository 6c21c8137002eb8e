import { afterEach, describe, expect, it, vi } from 'vitest'

let app
let root

async function mountApp(host) {
  if (host) window.__QUILLO_IPC__ = { label: 'main', queue: [], deliver() {}, ...host }
  vi.resetModules()
  const { createApp } = await import('vue')
  const { default: App } = await import('../App.vue')
  root = document.createElement('div')
  document.body.append(root)
  app = createApp(App)
  app.mount(root)
  return () => root.querySelector('[data-testid="app-version"]')
}

afterEach(() => {
  app?.unmount()
  root?.remove()
  app = root = undefined
  delete window.__QUILLO_IPC__
  delete document.body.dataset.bridgeReady
})

describe('start page', () => {
  it.each([
    ['the version', { ok: true, value: '0.1.0' }, '版本 0.1.0', 'ready'],
    ['the shell error text unchanged', { ok: false, error: 'version unavailable: 无法读取' }, 'version unavailable: 无法读取', 'error'],
  ])('shows %s once the shell answers', async (_, envelope, text, state) => {
    const post = vi.fn(async () => JSON.stringify(envelope))
    const status = await mountApp({ post })
    await vi.waitFor(() => expect(document.body.dataset.bridgeReady).toBe('1'))
    expect(status().textContent.trim()).toBe(text)
    expect(status().dataset.state).toBe(state)
    expect(JSON.parse(post.mock.calls[0][0])).toEqual({ cmd: 'plugin:app|version', args: {} })
  })

  it('waits for the answer before flagging readiness', async () => {
    let answer
    const post = () => new Promise((resolve) => (answer = resolve))
    const status = await mountApp({ post })
    await new Promise((resolve) => setTimeout(resolve, 10))
    expect(document.body.dataset.bridgeReady).toBeUndefined()
    expect(status().dataset.state).toBe('loading')
    answer(JSON.stringify({ ok: true, value: '2.0.0' }))
    await vi.waitFor(() => expect(document.body.dataset.bridgeReady).toBe('1'))
    expect(status().textContent.trim()).toBe('版本 2.0.0')
  })

  it('says it is not connected in a plain browser', async () => {
    const status = await mountApp()
    await vi.waitFor(() => expect(status().textContent.trim()).toBe('未连接桌面端'))
    expect(status().dataset.state).toBe('offline')
    expect(document.body.dataset.bridgeReady).toBeUndefined()
  })
})
