// @vitest-environment node
// The forward picker without mounting: recent filtering, groups by title or by members
// (the newest search only, after its delay), contacts searched by the caller, choices
// kept across tabs and cleared on every opening.
import { describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, reactive } from 'vue'
import { NOTHING_FOUND, filterGroups, filterRecent, useForwardCardDialog } from '../useForwardCardDialog.js'

const recent = [
  { id: 'C2Cu1', kind: 'c2c', title: '阿星', subtitle: '最近聊天 · 联系人', userId: 'u1' },
  { id: 'GROUPg1', kind: 'group', title: '车队', subtitle: '最近聊天 · 群聊', userId: '' },
]
const groups = [
  { id: 'GROUPg1', kind: 'group', title: '车队', subtitle: '3 人' },
  { id: 'GROUPg2', kind: 'group', title: '周末开黑', subtitle: '已加入群聊' },
]

describe('forward targets', () => {
  it.each([
    ['title, any case', '阿', ['C2Cu1']],
    ['subtitle', '群聊', ['GROUPg1']],
    ['user id', 'U1', ['C2Cu1']],
    ['conversation id', 'groupg', ['GROUPg1']],
    ['blank keeps all', '  ', ['C2Cu1', 'GROUPg1']],
  ])('recent by %s', (_, keyword, ids) => {
    expect(filterRecent(recent, keyword).map((target) => target.id)).toEqual(ids)
  })

  it('adds groups found by member names after those found by title, each once, every name isolated', () => {
    // The second name's unclosed override would reverse the words after it.
    const found = filterGroups(groups, '车', { g1: ['车神'], g2: ['小车', '车车\u202E'] })
    expect(found.map((group) => [group.id, group.subtitle])).toEqual([
      ['GROUPg1', '3 人'],
      ['GROUPg2', '群成员：\u2068小车\u2069、\u2068车车\u2069'],
    ])
  })
})

function setup(props = {}) {
  const state = reactive({
    open: true,
    recentTargets: recent,
    contactTargets: [{ id: 'C2Cu9', title: '好友' }],
    searchedContactTargets: [],
    groupTargets: groups,
    contactSearchLoading: false,
    loading: false,
    ...props,
  })
  const emit = vi.fn()
  const timers = []
  const searchMembers = vi.fn()
  const picker = effectScope().run(() =>
    useForwardCardDialog(state, emit, { searchMembers, schedule: (fn) => timers.push(fn) && timers.length, cancel: () => {} }),
  )
  return { state, emit, picker, timers, searchMembers }
}

describe('useForwardCardDialog', () => {
  it('searches group members once typing pauses and applies only the newest answer', async () => {
    const { picker, timers, searchMembers } = setup()
    picker.tab.value = 'groups'
    let answerOld
    searchMembers.mockImplementationOnce(() => new Promise((resolve) => (answerOld = resolve))).mockResolvedValueOnce({ g2: ['阿星'] })
    picker.setKeyword('阿')
    picker.setKeyword('阿星')
    expect(searchMembers).not.toHaveBeenCalled()
    expect(picker.searching.value).toBe(true)
    timers[0]()
    await timers[1]()
    answerOld({ g1: ['阿猫'] })
    await nextTick()
    expect(searchMembers).toHaveBeenLastCalledWith(['g1', 'g2'], '阿星')
    expect(picker.rows.value.map((group) => [group.id, group.subtitle])).toEqual([['GROUPg2', '群成员：\u2068阿星\u2069']])
    expect(picker.searching.value).toBe(false)
  })

  it('asks the caller for contacts and says nothing was found for a keyword without rows', () => {
    const { picker, emit } = setup()
    picker.tab.value = 'contacts'
    expect(picker.rows.value.map((row) => row.id)).toEqual(['C2Cu9'])
    picker.setKeyword(' 小 ')
    expect(emit).toHaveBeenCalledWith('search-contacts', '小')
    expect([picker.rows.value, picker.emptyText.value]).toEqual([[], NOTHING_FOUND])
  })

  it('keeps choices across tabs, confirms them, and starts over on the next opening', async () => {
    const { picker, emit, state } = setup()
    picker.toggle(recent[0])
    picker.tab.value = 'groups'
    picker.toggle(groups[1])
    expect(picker.count.value).toBe(2)
    picker.confirm()
    expect(emit).toHaveBeenCalledWith('confirm', [recent[0], groups[1]])
    state.open = false
    await nextTick()
    state.open = true
    await nextTick()
    expect([picker.tab.value, picker.count.value]).toEqual(['recent', 0])
  })

  it('holds closing and confirming while sending', () => {
    const { picker, emit } = setup({ loading: true })
    picker.toggle(recent[0])
    picker.close()
    picker.confirm()
    expect(emit).not.toHaveBeenCalled()
  })
})
