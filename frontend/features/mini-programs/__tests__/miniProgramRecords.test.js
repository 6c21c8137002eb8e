// @vitest-environment node
// The shown list (launch tickets, missing ids and addresses, the hidden assistant, which
// pages a frame may load) and the card lookup, which answers only listed entries.
import { describe, expect, it } from 'vitest'
import { findListedProgram, frameAddress, miniProgramKey, miniProgramRecord, shownPrograms, withProgram } from '../miniProgramRecords.js'

const web = (extra) => ({ title: '赛程', entryType: 'web', url: 'https://mini.example/cal', ...extra })
const app = (extra) => ({ title: '天气', entryType: 'app', appId: 'weather', ...extra })
const LOCAL = { allowLoopback: true, selfOrigin: 'http://app.localhost' }

describe('shown mini programs', () => {
  it.each([
    ['a plain web entry', web(), true],
    ['a plain app entry', app(), true],
    ['an unknown entry type counts as web', web({ entryType: 'mini' }), true],
    ['launch ticket true', web({ requiresLaunchTicket: true }), false],
    ['launch ticket 1', web({ requiresLaunchTicket: 1 }), false],
    ['launch ticket "1"', web({ requiresLaunchTicket: '1' }), false],
    ['launch ticket "true"', web({ requiresLaunchTicket: 'true' }), false],
    ['launch ticket "yes"', web({ requiresLaunchTicket: ' Yes ' }), false],
    ['the workbench ticket mode', app({ authMode: 'WORKBENCH_TICKET' }), false],
    ['launch ticket false', web({ requiresLaunchTicket: false }), true],
    ['launch ticket "no"', web({ requiresLaunchTicket: 'no' }), true],
    ['launch ticket 0', web({ requiresLaunchTicket: 0 }), true],
    ['no title', web({ title: '  ' }), false],
    ['an app without id', app({ appId: '' }), false],
    ['a web entry without address', web({ url: '' }), false],
    ['the assistant', app({ appId: 'ai_assistant' }), false],
    ['the assistant in capitals', app({ appId: 'AI_ASSISTANT' }), false],
    ['plain http', web({ url: 'http://mini.example/cal' }), false],
    ['a script address', web({ url: 'javascript:alert(1)' }), false],
    ['a loopback page outside local builds', web({ url: 'http://127.0.0.1:9/p' }), false],
    ['an address with credentials', web({ url: 'https://user:pw@mini.example/' }), false],
  ])('%s', (_, raw, shown) => {
    expect(shownPrograms([raw]).length).toBe(shown ? 1 : 0)
  })

  it('admits loopback pages in local builds, never the app origin, and sorts by sort', () => {
    const list = shownPrograms(
      [
        web({ title: 'b', sort: 3, url: 'http://127.0.0.1:18080/mini/pages/b' }),
        'junk',
        app({ sort: 1 }),
        web({ title: 'self', url: 'http://app.localhost/x' }),
      ],
      LOCAL,
    )
    expect(list.map((entry) => [entry.title, entry.host])).toEqual([
      ['天气', 'miniapp.weather'],
      ['b', '127.0.0.1:18080'],
    ])
  })

  it('takes its host from the address, never a host the entry claims', () => {
    expect(miniProgramRecord(web({ host: 'trusted.example' })).host).toBe('mini.example')
  })

  it.each([
    [{ id: '7', entryType: 'web', url: 'https://a/' }, '7'],
    [{ entryType: 'app', appId: 'weather' }, 'app:weather'],
    [{ entryType: 'web', url: 'https://a/' }, 'web:https://a/'],
  ])('keys %o as %s', (raw, key) => {
    expect(miniProgramKey(miniProgramRecord(raw))).toBe(key)
  })

  it('puts an item in place of its key or adds it, kept sorted', () => {
    const [a, b] = shownPrograms([web({ id: 1, sort: 1 }), app({ id: 2, sort: 2 })])
    const replaced = { ...a, title: '新', sort: 5 }
    expect(withProgram([a, b], replaced).map((entry) => entry.title)).toEqual(['天气', '新'])
    expect(withProgram([b], a)).toEqual([a, b])
  })

  it('refuses frame addresses that are not https pages', () => {
    expect(frameAddress('https://mini.example/a?b=1')).toBe('https://mini.example/a?b=1')
    expect(frameAddress('http://localhost:3000/', LOCAL)).toBe('http://localhost:3000/')
    expect(frameAddress('http://app.localhost/', LOCAL)).toBe('')
    expect(frameAddress('data:text/html,hi', LOCAL)).toBe('')
  })
})

describe('card lookup', () => {
  const listed = shownPrograms([
    web({ id: 1, title: '赛程', url: 'https://mini.example/cal?view=week', icon: 'https://mini.example/i.png' }),
    web({ id: 2, title: '攻略', url: 'https://guide.example/start/' }),
    app({ id: 3, appId: 'Weather' }),
  ])
  const idOf = (card) => findListedProgram(listed, card)?.id ?? null

  it.each([
    ['an app by id in another case', { entryType: 'app', appId: 'WEATHER' }, '3'],
    ['an app the list lacks', { entryType: 'app', appId: 'ai_assistant' }, null],
    ['an app without id', { entryType: 'app', title: '天气' }, null],
    ['the same address', { url: 'https://mini.example/cal?view=week' }, '1'],
    ['the host in capitals', { url: 'https://MINI.example/cal?view=week' }, '1'],
    ['a trailing slash more', { url: 'https://mini.example/cal/?view=week' }, '1'],
    ['a trailing slash less', { url: 'https://guide.example/start' }, '2'],
    ['another query, another title', { url: 'https://mini.example/cal?view=day', title: '别的' }, null],
    ['another query, same host and title', { url: 'https://mini.example/cal?view=day', title: '赛程' }, '1'],
    ['another path, same host and title', { url: 'https://mini.example/evil', title: '赛程' }, '1'],
    ['same title on another host', { url: 'https://evil.example/cal?view=week', title: '赛程' }, null],
    ['another scheme', { url: 'http://mini.example/cal?view=week' }, null],
    ['no address', { title: '赛程' }, null],
    ['nothing', null, null],
  ])('%s', (_, card, id) => {
    expect(idOf(card)).toBe(id)
  })

  it('answers the listed entry, never the card’s own address or icon', () => {
    const found = findListedProgram(listed, { url: 'https://mini.example/phish', title: '赛程', icon: 'https://evil.example/i.png' })
    expect([found.url, found.icon]).toEqual(['https://mini.example/cal?view=week', 'https://mini.example/i.png'])
  })
})
