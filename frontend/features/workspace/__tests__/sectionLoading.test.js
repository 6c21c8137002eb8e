// A section whose code is still on its way shows the shared loading state, not a blank pane.
import { afterEach, expect, it, vi } from 'vitest'
import { h, nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { registerWorkspaceSection, workspaceSectionFor } from '../registry.js'

afterEach(() => unmountAll())

it('shows the loading state at once while a section loads, then the section', async () => {
  let arrive
  registerWorkspaceSection('slow-section', () => new Promise((resolve) => (arrive = resolve)))
  const { root } = mount(workspaceSectionFor('slow-section'))
  await nextTick()
  expect(root.querySelector('[data-testid="pane-loading"]')?.textContent).toContain('正在加载')
  arrive({ render: () => h('p', { class: 'arrived' }, '到了') })
  await vi.waitFor(() => expect([root.querySelector('.arrived')?.textContent, root.querySelector('[data-testid="pane-loading"]')]).toEqual(['到了', null]))
})
