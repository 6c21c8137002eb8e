// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { MAX_MEMBERS, createReceiverPicker, loadGiftReceivers } from '../composables/useGiftReceivers.js'

// A group of `total` members (the user among them), served in pages.
function group(total, self = 'm7') {
  const ids = Array.from({ length: total }, (_, i) => `m${i}`)
  return vi.fn(async (groupId, offset) => {
    const members = ids
      .slice(offset, offset + 100)
      .map((userID) => ({ userID, nick: userID === 'm3' ? '三号' : '', nameCard: userID === 'm4' ? '群名片' : '' }))
    const nextOffset = offset + members.length < ids.length ? offset + members.length : 0
    return { members, nextOffset, finished: nextOffset === 0, self }
  })
}

describe('gift receivers', () => {
  it('stops after the page that brings 2000 members and never lists the user', async () => {
    const fetchPage = group(2500)
    const members = await loadGiftReceivers('g1', 'm7', fetchPage)
    expect(fetchPage).toHaveBeenCalledTimes(21)
    expect(members.length).toBeGreaterThanOrEqual(MAX_MEMBERS)
    expect(members.length).toBeLessThanOrEqual(2099)
    expect(members.some((member) => member.imUserId === 'm7')).toBe(false)
    expect(members.slice(3, 5).map((member) => member.displayName)).toEqual(['三号', '群名片'])
  })

  it('stops when the offset does not move or a page is empty', async () => {
    const stuck = vi.fn(async () => ({ members: [{ userID: 'a' }, { userID: ' ' }, { userID: 'a', nick: '后来' }], nextOffset: 0, finished: false }))
    expect(await loadGiftReceivers('g1', 'me', stuck)).toEqual([{ imUserId: 'a', displayName: '后来', avatar: '' }])
    expect(stuck).toHaveBeenCalledTimes(1)
  })

  it('filters without case, resets and wraps the active row, and keeps only the latest load', async () => {
    let release
    const slow = vi
      .fn()
      .mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve({ members: [{ userID: 'old' }], nextOffset: 0, finished: true }))))
    slow.mockResolvedValueOnce({ members: [{ userID: 'Alice' }, { userID: 'bob', nick: 'ALI' }, { userID: 'carol' }], nextOffset: 0, finished: true })
    const picker = createReceiverPicker({ fetchPage: slow })
    const older = picker.load('g1', 'me')
    await picker.load('g1', 'me')
    release()
    await older
    expect(picker.state.members.map((m) => m.imUserId)).toEqual(['Alice', 'bob', 'carol'])
    picker.move(-1)
    expect(picker.activeMember().imUserId).toBe('carol')
    picker.setQuery('ali')
    expect(picker.filtered.value.map((m) => m.imUserId)).toEqual(['Alice', 'bob'])
    expect(picker.state.active).toBe(0)
    picker.move(1)
    picker.move(1)
    expect(picker.activeMember().imUserId).toBe('Alice')
  })
})
