// The main window's areas that fill the workspace load after its root has mounted: the
// start waits for none of them, the workspace shows the loading state for their sections
// meanwhile, and their sections, overlays and services join once they are in.
import { describe, expect, it, vi } from 'vitest'

const later = vi.hoisted(() => ({ load: null, started: [] }))

vi.mock('../windows/login-main.js', async () => {
  const workspace = await import('../workspace/index.js')
  return {
    mount: vi.fn(() => 'mounted'),
    AREAS: [workspace],
    LATER_AREAS: () => later.load(),
  }
})

describe('the main window', () => {
  it('mounts before the workspace areas load, and takes them in after', async () => {
    let deliver
    later.load = vi.fn(() => new Promise((resolve) => (deliver = resolve)))
    const { installWindowFeatures } = await import('../index.js')
    const { workspaceSectionFor, startWorkspaceServices } = await import('../workspace/registry.js')
    const { registeredOverlays } = await import('../../app/views.js')
    const { PaneLoading } = await import('../../app/ui/lazyPane.js')
    const stop = startWorkspaceServices()

    const mount = await installWindowFeatures('login-main')
    expect(later.load).not.toHaveBeenCalled()
    expect(mount('#app')).toBe('mounted')
    expect(later.load).toHaveBeenCalledTimes(1)
    expect(workspaceSectionFor('later-section')).toBe(PaneLoading)

    const install = vi.fn()
    deliver([
      {
        sections: { 'later-section': async () => ({ render: () => null }) },
        overlays: { 'later-overlay': async () => ({ render: () => null }) },
        workspaceServices: { laterService: () => later.started.push('laterService') },
        install,
      },
    ])
    await vi.waitFor(() => expect(install).toHaveBeenCalledTimes(1))
    expect(workspaceSectionFor('later-section')).not.toBe(PaneLoading)
    expect(workspaceSectionFor('later-section')?.name).toBe('LazyPane')
    expect(registeredOverlays().map((overlay) => overlay.name)).toContain('later-overlay')
    expect(later.started).toEqual(['laterService'])
    stop()
  })
})
