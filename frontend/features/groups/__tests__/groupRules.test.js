// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  customMuteSeconds,
  filterMembers,
  generatedGroupName,
  groupNoOfInput,
  isAdminRole,
  isManageAdmin,
  isManageOwner,
  isOwnerRole,
  muteInFuture,
  orderMembers,
  readInviteOption,
  readJoinOption,
  sortMembers,
} from '../groupRules.js'

describe('invite links', () => {
  it.each([
    ['https://quillo.example/invite?type=group&groupNo=100001', '100001'],
    ['http://127.0.0.1:8/invite?groupNo=Ab12&type=group', 'Ab12'],
    ['  100002  ', '100002'],
    // Not a group link, or a number that is not 1 to 32 letters and digits: as given.
    ['https://quillo.example/invite?type=user&groupNo=100001', 'https://quillo.example/invite?type=user&groupNo=100001'],
    ['https://x.example/?type=group&groupNo=1/2', 'https://x.example/?type=group&groupNo=1/2'],
    [`https://x.example/?type=group&groupNo=${'1'.repeat(33)}`, `https://x.example/?type=group&groupNo=${'1'.repeat(33)}`],
    ['type=group&groupNo=5', 'type=group&groupNo=5'],
    ['', ''],
  ])('%s -> %s', (input, groupNo) => {
    expect(groupNoOfInput(input)).toBe(groupNo)
  })
})

describe('lenient options', () => {
  it.each([
    ['FreeAccess', 'FreeAccess', 'FreeAccess'],
    ['NeedPermission', 'NeedPermission', 'NeedPermission'],
    ['DisableApply', 'DisableApply', 'DisableInvite'],
    ['forbid', 'DisableApply', 'DisableInvite'],
    ['need_auth', 'NeedPermission', 'NeedPermission'],
    ['ANY', 'FreeAccess', 'FreeAccess'],
    ['', '', ''],
    ['whatever', '', ''],
  ])('%s reads as join %s and invite %s', (stored, join, invite) => {
    expect(readJoinOption(stored)).toBe(join)
    expect(readInviteOption(stored)).toBe(invite)
  })
})

describe('the two role tables', () => {
  it.each([
    // role, sidebar owner, sidebar admin, manage owner, manage admin
    ['Owner', true, false, true, true],
    ['400', true, false, true, true],
    ['300', true, false, false, true],
    ['Admin', false, true, false, true],
    ['200', false, true, false, true],
    ['Member', false, false, false, false],
    ['', false, false, false, false],
  ])('%s', (role, owner, admin, manageOwner, manageAdmin) => {
    expect([isOwnerRole(role), isAdminRole(role), isManageOwner(role), isManageAdmin(role)]).toEqual([owner, admin, manageOwner, manageAdmin])
  })
})

describe('mute in the future', () => {
  const now = 1_800_000_000_000
  it.each([
    ['seconds ahead', 1_800_000_060, true],
    ['seconds behind', 1_799_999_940, false],
    ['milliseconds ahead', now + 1000, true],
    ['milliseconds behind', now - 1000, false],
    ['a duration, not a time', 600, false],
    ['text seconds ahead', '1800000060', true],
    ['not a number', 'soon', false],
  ])('%s', (_, muteTime, future) => {
    expect(muteInFuture(muteTime, now)).toBe(future)
  })
})

describe('custom mute durations', () => {
  it.each([
    ['0', 'day', { error: '请输入正整数' }],
    ['1.5', 'hour', { error: '请输入正整数' }],
    ['-2', 'hour', { error: '请输入正整数' }],
    ['2', 'hour', { seconds: 7200 }],
    ['365', 'day', { seconds: 365 * 86400 }],
    ['366', 'day', { error: '最长 365 天' }],
    ['8761', 'hour', { error: '最长 365 天' }],
  ])('%s %s', (amount, unit, answer) => {
    expect(customMuteSeconds(amount, unit)).toEqual(answer)
  })
})

describe('the generated name', () => {
  it.each([
    [['甲', '乙', '丙', '丁', '戊'], '甲、乙、丙等'],
    [['甲', '乙', '丙'], '甲、乙、丙'],
    [['甲'], '甲'],
    [[], ''],
    [['一二三四五六七八九十一二三四五', '一二三四五六七八九十一二三四五', 'x', 'y'], '一二三四五六七八九十一二三四五、一二三四五六七八九十一二三四'],
  ])('%j -> %s', (names, name) => {
    expect(generatedGroupName(names)).toBe(name)
  })
})

describe('member order and local filtering', () => {
  const members = [
    { userID: 'u9', nick: 'bob', role: 'Member' },
    { userID: 'u2', nick: '张三', role: 'Admin' },
    { userID: 'u3', nick: 'Alice', role: 'Member' },
    { userID: 'u4', nick: '玩家10', role: 'Member' },
    { userID: 'u5', nick: '玩家9', role: 'Member' },
    { userID: 'u1', nick: 'zed', role: 'Owner' },
    { userID: 'u0', nick: 'alice', role: 'Member' },
  ]
  it('puts the owner, then admins, then the rest by name (Chinese collation: Han first; case-insensitive, numbers by value), then id', () => {
    expect(sortMembers(members).map((member) => member.userID)).toEqual(['u1', 'u2', 'u5', 'u4', 'u0', 'u3', 'u9'])
  })
  // Pages arrive in load order; an owner or admin may come in a late page, ties of name
  // fall to the id, and a page may hold names that sort before everything loaded.
  it.each([
    ['one member per page', 1],
    ['pages of two', 2],
    ['pages of three', 3],
    ['one page', 7],
  ])('orders a list grown page by page as a full sort does (%s)', (_, size) => {
    const ids = (list) => list.map((member) => member.userID)
    const grown = [...members, { userID: 'u8', nick: 'Alice', role: 'Member' }, { userID: 'u7', nick: '阿杰', role: '400' }]
    let order = null
    for (let end = size; end < grown.length + size; end += size) {
      const loaded = grown.slice(0, end)
      order = orderMembers(loaded, undefined, order)
      expect(ids(order.list)).toEqual(ids(sortMembers(loaded)))
    }
  })
  it('sorts again when a loaded member changes name or role', () => {
    const remarks = new Map()
    const nameOf = (member) => remarks.get(member.userID) || member.nick
    const first = orderMembers(members, nameOf)
    remarks.set('u9', '阿宝')
    const renamed = orderMembers([...members, { userID: 'u6', nick: 'carl', role: 'Member' }], nameOf, first)
    expect(renamed.list.map((member) => member.userID)).toEqual(['u1', 'u2', 'u9', 'u5', 'u4', 'u0', 'u3', 'u6'])
    const promoted = members.map((member) => (member.userID === 'u3' ? { ...member, role: 'Admin' } : member))
    expect(orderMembers(promoted, nameOf, renamed).list.map((member) => member.userID)).toEqual(['u1', 'u2', 'u3', 'u9', 'u5', 'u4', 'u0'])
  })
  it('filters by name or id, any case', () => {
    expect(filterMembers(members, 'ALI').map((member) => member.userID)).toEqual(['u3', 'u0'])
    expect(filterMembers(members, 'u9').map((member) => member.userID)).toEqual(['u9'])
  })
})
