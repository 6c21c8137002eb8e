import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import HomeSideNav from '../components/HomeSideNav.vue'

afterEach(unmountAll)

describe('HomeSideNav "更多" menu', () => {
  it('keeps the focus on 检查更新 when the silent check starts, and a press while it runs asks nothing', async () => {
    const view = mount(HomeSideNav, { section: 'masters', roles: {}, badges: {}, profile: { initial: '演' } })
    view.root.querySelector('[data-testid="workspace-nav-more"]').click()
    await nextTick()
    const item = view.root.querySelector('[data-testid="workspace-more-update"]')
    expect(document.activeElement).toBe(item)

    view.state.checkingUpdate = true
    await nextTick()
    // A disabled button loses the focus in a browser: the item is only marked disabled.
    expect([item.disabled, item.getAttribute('aria-disabled'), item.textContent.trim()]).toEqual([false, 'true', '检查更新中...'])
    item.click()
    expect(view.events.filter(([name]) => name === 'check-update')).toEqual([])

    view.state.checkingUpdate = false
    await nextTick()
    item.click()
    expect(view.events.filter(([name]) => name === 'check-update')).toEqual([['check-update']])
  })
})
