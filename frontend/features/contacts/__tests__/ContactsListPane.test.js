// The friend rows with and without online status: the signature, or the presence label
// with a dot for the online ones and "<online>/<total>" in the header.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import ContactsListPane from '../components/ContactsListPane.vue'

afterEach(unmountAll)
const settle = async () => {
  for (let i = 0; i < 4; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}

const FRIENDS = [
  { imUserId: 'u2', remark: '老王', nickname: 'Wang', care: true },
  { imUserId: 'u3', remark: '', nickname: '阿杰', care: false },
]

function setup(shown, { friends = FRIENDS, friendsLoaded = true } = {}) {
  const relations = {
    state: reactive({
      friends,
      friendsLoaded,
      groupApplicationCount: 0,
    }),
    vipOf: () => null,
    ensureVip: vi.fn(),
  }
  const statuses = reactive({ u2: { online: true, label: 'PC在线' } })
  const presence = { shown: () => shown, of: (id) => statuses[id] ?? null }
  const chat = {
    getUserProfiles: vi.fn(async () => [{ userID: 'u2', signature: '周末开黑' }]),
    getGroupList: vi.fn(async () => []),
  }
  const mounted = mount(ContactsListPane, { relations, presence, chat, followers: { count: () => 0 } })
  return { ...mounted, statuses }
}
const lines = (root) => [...root.querySelectorAll('.contact-row .row-sub')].map((line) => line.textContent)
const dots = (root) =>
  [...root.querySelectorAll('.contact-row')].filter((row) => row.querySelector('[data-testid="contact-online"]')).map((row) => row.dataset.testid)
const header = (root) => root.querySelector('[data-testid="contacts-header"]').textContent.trim()

describe('ContactsListPane friend rows', () => {
  it.each([
    ['off', false, ['周末开黑', '这家伙很懒,什么都没留下'], [], '互相关注 2'],
    ['on', true, ['PC在线', '离线'], ['friend-u2'], '互相关注 1/2'],
  ])('with online status %s', async (_, shown, sub, online, title) => {
    const { root } = setup(shown)
    await settle()
    expect(lines(root)).toEqual(sub)
    expect(dots(root)).toEqual(online)
    expect(header(root)).toBe(title)
  })

  it('follows a presence change and counts close friends the same way', async () => {
    const { root, statuses } = setup(true)
    await settle()
    statuses.u3 = { online: true, label: '安卓在线' }
    statuses.u2 = { online: false, label: '离线' }
    await nextTick()
    expect(lines(root)).toEqual(['离线', '安卓在线'])
    root.querySelector('[data-testid="contacts-tab-care"]').click()
    await nextTick()
    expect(header(root)).toBe('我的密友 0/1')
  })

  it.each([
    ['pending', false, true],
    ['answered empty', true, false],
  ])('with the first friends load %s shows the loading state: %s', async (_, friendsLoaded, loading) => {
    const { root } = setup(false, { friends: [], friendsLoaded })
    await settle()
    expect(Boolean(root.querySelector('[data-testid="pane-loading"]'))).toBe(loading)
    expect(root.querySelector('.contacts-empty')?.textContent.includes('互相关注后会显示在这里') ?? false).toBe(!loading)
  })
})
