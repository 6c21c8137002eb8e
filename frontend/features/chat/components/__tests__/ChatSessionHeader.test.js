import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import ChatSessionHeader from '../ChatSessionHeader.vue'

afterEach(unmountAll)

const c2c = { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2', pinned: false, muted: false }
const group = { id: 'GROUPg', kind: 'group', title: '车队', pinned: true, muted: true }

async function menuOf(props) {
  const { root } = mount(ChatSessionHeader, props)
  root.querySelector('[data-testid="header-more"]').click()
  await nextTick()
  return [...root.querySelectorAll('[data-testid^="header-action-"]')].map((el) => el.dataset.testid.replace('header-action-', ''))
}

describe('the header menu', () => {
  it.each([
    ['a stranger', { conversation: c2c }, ['follow', 'pin', 'mute', 'clear', 'delete', 'report', 'block']],
    [
      'a follow who is a close friend',
      { conversation: c2c, following: true, isCare: true },
      ['set-remark', 'unset-care', 'pin', 'mute', 'clear', 'delete', 'report', 'block', 'unfollow'],
    ],
    ['a blocked user', { conversation: c2c, isBlocked: true }, ['unblock', 'pin', 'mute', 'clear', 'delete', 'report']],
    ['an official account', { conversation: c2c, official: true }, ['pin', 'mute', 'clear', 'delete', 'report', 'block']],
    ['a group member', { conversation: group, groupProfile: { role: 'Member' } }, ['unpin', 'unmute', 'clear', 'quit-group', 'delete']],
    ['a group owner', { conversation: group, groupProfile: { role: '400' } }, ['unpin', 'unmute', 'transfer-owner', 'clear', 'dismiss-group', 'delete']],
  ])('for %s', async (_, props, items) => {
    expect(await menuOf(props)).toEqual(items)
  })

  it.each([
    ['Public', 'Admin', { manage: true, invite: true, remove: true }],
    ['Private', 'Admin', { manage: true, invite: true, remove: false }],
    ['Private', 'Owner', { manage: true, invite: true, remove: true }],
    ['AVChatRoom', 'Owner', { manage: true, invite: false, remove: false }],
    ['Public', 'Member', { manage: false, invite: false, remove: false }],
  ])('buttons of a %s group for a %s', (groupType, role, shown) => {
    const { root } = mount(ChatSessionHeader, { conversation: group, groupProfile: { role, groupType } })
    const has = (id) => root.querySelector(`[data-testid="header-${id}"]`) !== null
    expect({ manage: has('manage'), invite: has('invite'), remove: has('remove') }).toEqual(shown)
  })

  it.each([
    [10, 10, '共 10 人，全部在线'],
    [10, 3, '共 10 人，3 人在线'],
    [10, null, '共 10 人'],
    [0, 4, '4 人在线'],
  ])('member line of %s with %s online', (memberTotal, onlineCount, line) => {
    const { root } = mount(ChatSessionHeader, { conversation: group, memberTotal, onlineCount })
    expect(root.querySelector('[data-testid="chat-session-sub"]').textContent.trim()).toBe(line)
  })

  it('only toasts in a dismissed group', async () => {
    const { root, events } = mount(ChatSessionHeader, { conversation: group, dismissed: true })
    root.querySelector('[data-testid="header-more"]').click()
    await nextTick()
    expect(root.querySelector('[data-testid="header-more-menu"]')).toBeNull()
    expect(events).toEqual([['toast', { type: 'info', text: '群聊已解散或你已被移出' }]])
  })

  it("reaches a group manager's card controls with the arrows, and an editor gives the focus back to its item", async () => {
    const { root } = mount(ChatSessionHeader, {
      conversation: group,
      groupNumber: '10086',
      groupProfile: { role: 'Owner', name: '车队' },
      saveGroupName: async () => {},
    })
    root.querySelector('[data-testid="header-more"]').click()
    await nextTick()
    const seen = []
    for (let i = 0; i < 5; i++) {
      seen.push(document.activeElement.dataset.testid ?? document.activeElement.getAttribute('aria-label'))
      document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }))
    }
    expect(seen).toEqual(['header-edit-avatar', 'group-name', 'group-number-copy', 'group-namecard', 'header-action-unpin'])
    root.querySelector('[data-testid="group-name"]').click()
    await nextTick()
    expect(document.activeElement.dataset.testid).toBe('group-name-input')
    document.activeElement.value = '新车队'
    document.activeElement.dispatchEvent(new Event('input'))
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
    expect(document.activeElement.dataset.testid).toBe('group-name')
  })
})
