// The profile card's tags name a membership level by the name the membership
// configuration gives it, never by its number.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount, unmountAll } from '../../../test/mount.js'
import FriendProfilePane from '../components/FriendProfilePane.vue'
import { membershipLevelNames } from '../levelNames.js'

membershipLevelNames.provide(async (level) => (level === 4 ? '钻石会员' : `VIP ${level}`))

afterEach(unmountAll)

describe('the profile card', () => {
  it('shows the membership level by its name', async () => {
    const { root } = mount(FriendProfilePane, { card: { name: '阿杰', userLevel: 3, vipLevel: 4, age: 20 }, floating: false })
    await vi.waitFor(() => expect(root.querySelector('.card-tags').textContent).toContain('钻石会员'))
    expect(root.querySelector('.card-tags').textContent).not.toContain('VIP4')
    expect([...root.querySelectorAll('.card-tags li')].map((tag) => tag.textContent.trim())).toEqual(['Lv.3', '钻石会员', '20岁'])
  })
})
