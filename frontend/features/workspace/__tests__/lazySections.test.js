// Sections and sheets load their code when first shown: the shared loading state until it
// is in, the shared failure state with a retry when it could not be loaded, and the
// loading state (not the placeholder) while the window still loads the workspace's areas.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import {
  detailSheetViewFor,
  followWorkspaceAreas,
  preloadSectionsWhenIdle,
  registerDetailSheetView,
  registerWorkspaceSection,
  workspaceSectionFor,
} from '../registry.js'

afterEach(unmountAll)

const Pane = defineComponent({
  props: { request: { type: Object, default: null } },
  emits: ['open-tab'],
  setup:
    (props, { emit }) =>
    () =>
      h('button', { class: 'pane', onClick: () => emit('open-tab', 'chats') }, props.request?.text),
})

const deferred = () => {
  let resolve, reject
  const promise = new Promise((yes, no) => ((resolve = yes), (reject = no)))
  return { promise, resolve, reject }
}

describe('a section loaded when first opened', () => {
  it('shows the loading state, then the section with its props and listeners; a second use loads nothing again', async () => {
    const loading = deferred()
    const load = vi.fn(() => loading.promise)
    registerWorkspaceSection('lazy-one', load)
    const opened = []
    const { root } = mount(workspaceSectionFor('lazy-one'), { request: { text: 'hi' }, onOpenTab: (tab) => opened.push(tab) })
    expect(root.querySelector('[data-testid="pane-loading"]').textContent).toContain('正在加载')
    loading.resolve({ default: Pane })
    await vi.waitFor(() => expect(root.querySelector('.pane')?.textContent).toBe('hi'))
    root.querySelector('.pane').click()
    expect(opened).toEqual(['chats'])
    const again = mount(workspaceSectionFor('lazy-one'), { request: { text: 'again' } })
    expect(again.root.querySelector('.pane').textContent).toBe('again')
    expect(load).toHaveBeenCalledTimes(1)
  })

  it('shows the failure state when its code cannot be loaded, and loads afresh on retry', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const load = vi.fn().mockRejectedValueOnce(new TypeError('Failed to fetch dynamically imported module')).mockResolvedValueOnce({ default: Pane })
    registerDetailSheetView('lazy-sheet', load)
    const { root } = mount(detailSheetViewFor('lazy-sheet'), { request: { text: 'sheet' } })
    await vi.waitFor(() => expect(root.querySelector('[data-testid="pane-load-failed"]')?.textContent).toContain('加载失败'))
    root.querySelector('[data-testid="pane-load-failed"] button').click()
    await vi.waitFor(() => expect(root.querySelector('.pane')?.textContent).toBe('sheet'))
    expect(load).toHaveBeenCalledTimes(2)
  })
})

describe('while the workspace areas load', () => {
  it('a section or sheet nobody registered yet shows the loading state, and nothing once they are in', async () => {
    expect(workspaceSectionFor('not-yet')).toBeNull()
    const areas = deferred()
    const following = followWorkspaceAreas(areas.promise)
    const { root } = mount(workspaceSectionFor('not-yet'))
    expect(root.querySelector('[data-testid="pane-loading"]')).not.toBeNull()
    expect(detailSheetViewFor('not-yet')).not.toBeNull()
    areas.resolve()
    await following
    await nextTick()
    expect(workspaceSectionFor('not-yet')).toBeNull()
    expect(detailSheetViewFor('not-yet')).toBeNull()
  })
})

describe('sections preloaded while the page is idle', () => {
  const idleQueue = () => {
    const idle = []
    const schedule = (fn) => (idle.push(fn), () => idle.splice(idle.indexOf(fn), 1))
    const step = async () => {
      idle.shift()()
      await new Promise((resolve) => setTimeout(resolve, 0))
    }
    return { idle, schedule, step }
  }

  it('loads the named sections in order, one per idle period, waits for those registered later, and a preloaded one shows at once', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { idle, schedule, step } = idleQueue()
    const loads = {}
    const register = (name, load = async () => ({ default: Pane })) => registerWorkspaceSection(name, (loads[name] = vi.fn(load)))
    register('pre-second')
    register('pre-failing', async () => Promise.reject(new TypeError('offline')))
    register('pre-unnamed')
    const areas = deferred()
    const following = followWorkspaceAreas(areas.promise)
    const stop = preloadSectionsWhenIdle(['pre-failing', 'pre-later', 'pre-second'], { idle: schedule })
    const called = () => Object.entries(loads).flatMap(([name, load]) => (load.mock.calls.length ? [`${name} ${load.mock.calls.length}`] : []))
    await step()
    expect(called()).toEqual(['pre-failing 1'])
    await step()
    expect(called()).toEqual(['pre-second 1', 'pre-failing 1'])
    // Only a name not registered yet is left, while the areas still load: it looks again.
    await step()
    expect(idle).toHaveLength(1)
    register('pre-later')
    await step()
    expect(called()).toEqual(['pre-second 1', 'pre-failing 1', 'pre-later 1'])
    areas.resolve()
    await following
    await step()
    expect(idle).toEqual([])

    const { root } = mount(workspaceSectionFor('pre-later'), { request: { text: 'at once' } })
    expect(root.querySelector('.pane').textContent).toBe('at once')
    // The one that failed loads afresh when opened.
    mount(workspaceSectionFor('pre-failing'))
    await vi.waitFor(() => expect(loads['pre-failing']).toHaveBeenCalledTimes(2))
    stop()
  })

  it('stops with the workspace: nothing more is loaded', () => {
    const { idle, schedule } = idleQueue()
    const load = vi.fn(async () => ({ default: Pane }))
    registerWorkspaceSection('pre-stopped', load)
    const stop = preloadSectionsWhenIdle(['pre-stopped'], { idle: schedule })
    stop()
    expect(idle).toEqual([])
    expect(load).not.toHaveBeenCalled()
  })
})
