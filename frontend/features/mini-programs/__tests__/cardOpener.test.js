// @vitest-environment node
// A card's press: the list asked past its five-minute cache, the listed entry opened, an
// unlisted card refused, one press at a time; the list's own cache and errors.
import { describe, expect, it } from 'vitest'
import { createMiniProgramRepository } from '../miniProgramRepository.js'
import { createCardOpener } from '../openMiniProgramCard.js'
import { MINI_PROGRAM_LIST_MAX_AGE_MS, createMiniProgramList } from '../stores/miniProgramList.js'

const LISTED = [
  { id: 1, title: '赛程', entryType: 'web', url: 'https://mini.example/cal', icon: 'https://mini.example/i.png', sort: 2 },
  { id: 2, title: '天气', entryType: 'app', appId: 'weather', sort: 1 },
  { id: 3, title: 'AI', entryType: 'app', appId: 'ai_assistant', sort: 0 },
]

function setup(answers = [{ code: 200, data: LISTED }]) {
  let clock = 0
  const calls = []
  const api = {
    get: async (path) => {
      calls.push(path)
      const answer = answers.length > 1 ? answers.shift() : answers[0]
      if (answer instanceof Error) throw answer
      return { data: answer }
    },
  }
  const repository = createMiniProgramRepository(api, { baseUrls: () => ['https://api.example'], selfOrigin: () => 'app://localhost' })
  const list = createMiniProgramList(repository, { accountId: () => 'u1', now: () => clock })
  const raised = []
  const notes = []
  const notify = { warning: (m) => notes.push(['warning', m]), error: (m) => notes.push(['error', m]) }
  const open = createCardOpener({ list, raise: (name, detail) => raised.push([name, detail.item]), notify })
  return { list, calls, raised, notes, open, tick: (ms) => (clock += ms) }
}

describe('mini-program list', () => {
  it('keeps the shown entries five minutes unless forced', async () => {
    const { list, calls, tick } = setup()
    expect((await list.refresh()).map((entry) => entry.title)).toEqual(['天气', '赛程'])
    tick(MINI_PROGRAM_LIST_MAX_AGE_MS - 1)
    await list.refresh()
    expect(calls).toHaveLength(1)
    await list.refresh({ force: true })
    tick(MINI_PROGRAM_LIST_MAX_AGE_MS)
    await list.refresh()
    expect(calls).toEqual(['/app/miniProgram/list', '/app/miniProgram/list', '/app/miniProgram/list'])
  })

  it.each([
    [{ code: 200, data: { rows: [] } }, '小程序接口 data 不是数组'],
    [{ code: 500, msg: '' }, '获取小程序列表失败'],
    [{ code: 500, msg: '服务维护中' }, '服务维护中'],
    [new Error('Network Error'), '获取小程序列表失败'],
  ])('fails with the server’s word or its own: %j', async (answer, message) => {
    await expect(setup([answer]).list.refresh()).rejects.toThrow(message)
  })
})

describe('card press', () => {
  it('opens the listed entry, reloading past the cache', async () => {
    const { list, calls, raised, open } = setup()
    await list.refresh()
    await open({ title: '赛程', entryType: 'web', url: 'https://mini.example/cal/', icon: 'https://evil.example/x.png' })
    expect(calls).toHaveLength(2)
    expect(raised).toEqual([
      ['zq:open-mini-program', expect.objectContaining({ id: '1', url: 'https://mini.example/cal', icon: 'https://mini.example/i.png' })],
    ])
  })

  it.each([
    ['an unlisted page', { title: '钓鱼', entryType: 'web', url: 'https://evil.example/' }],
    ['the assistant', { title: 'AI', entryType: 'app', appId: 'ai_assistant' }],
  ])('refuses %s as gone', async (_, card) => {
    const { raised, notes, open } = setup()
    await open(card)
    expect([raised, notes]).toEqual([[], [['warning', '该小程序已下架']]])
  })

  it('says a failed reload, and shares one press among several', async () => {
    const failing = setup([{ code: 500, msg: '' }])
    await failing.open({ entryType: 'app', appId: 'weather' })
    expect(failing.notes).toEqual([['error', '获取小程序列表失败']])

    const { calls, raised, open } = setup()
    await Promise.all([open({ entryType: 'app', appId: 'weather' }), open({ entryType: 'app', appId: 'weather' })])
    expect([calls.length, raised.length]).toEqual([1, 1])
  })
})
