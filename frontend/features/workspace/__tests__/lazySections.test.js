// Sections and sheets load their code when first shown: the shared loading state until it
// is in, the shared failure state with a retry when it could not be loaded, and the
// loading state (not the placeholder) while the window still loads the workspace's areas.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { detailSheetViewFor, followWorkspaceAreas, registerDetailSheetView, registerWorkspaceSection, workspaceSectionFor } from '../registry.js'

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
