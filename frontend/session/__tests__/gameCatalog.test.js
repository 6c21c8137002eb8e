// @vitest-environment node
// The shared game catalogue over a fake clock: fresh answers come from memory, a stale
// one is answered and refreshed behind, a forced failure keeps the cache, one load at a time.
import { describe, expect, it, vi } from 'vitest'
import { createGameCatalog, packageZones } from '../gameCatalog.js'

const games = (label) => ({
  data: {
    code: 200,
    msg: 'ok',
    data: [
      {
        id: '1',
        gameName: label,
        zones: [
          { id: '11', zoneName: 'QQ区' },
          { id: '12', zoneName: '' },
        ],
      },
      { gameCode: '', gameName: 'x' },
    ],
  },
})

function setup() {
  let clock = 0
  let release = null
  const api = { get: vi.fn(async () => games(`v${api.get.mock.calls.length}`)) }
  const catalog = createGameCatalog(api, () => clock)
  const heard = []
  catalog.subscribe((list) => heard.push(list[0].label))
  return { api, catalog, heard, tick: (ms) => (clock += ms), hold: () => new Promise((resolve) => (release = resolve)), release: () => release() }
}

describe('the game catalogue', () => {
  it('answers from memory while fresh and refreshes behind once 10 minutes old', async () => {
    const env = setup()
    expect((await env.catalog.fetchEnabled()).map((game) => [game.label, game.zones.map((zone) => zone.id)])).toEqual([['v1', ['11']]])
    env.tick(599999)
    await env.catalog.fetchEnabled()
    expect(env.api.get).toHaveBeenCalledTimes(1)
    env.tick(1)
    expect((await env.catalog.fetchEnabled())[0].label).toBe('v1')
    await vi.waitFor(() => expect(env.heard).toEqual(['v1', 'v2']))
    expect(env.catalog.revision).toBe(2)
  })

  it('keeps the cache when a forced reload fails, and fails without one', async () => {
    const env = setup()
    env.api.get.mockRejectedValueOnce(new Error('Network Error'))
    await expect(env.catalog.fetchEnabled()).rejects.toThrow('获取游戏品类失败')
    await env.catalog.fetchEnabled()
    env.api.get.mockResolvedValueOnce({ data: { code: 500, msg: '维护中', data: null } })
    expect((await env.catalog.fetchEnabled({ force: true }))[0].label).toBe('v2')
    expect(env.catalog.revision).toBe(1)
  })

  it('loads once for callers that ask together', async () => {
    const env = setup()
    const answers = await Promise.all([env.catalog.fetchEnabled(), env.catalog.fetchEnabled({ force: true }), env.catalog.fetchEnabled()])
    expect(env.api.get).toHaveBeenCalledTimes(1)
    expect(answers.map((list) => list[0].label)).toEqual(['v1', 'v1', 'v1'])
  })

  it('gives a package the zones of its game it lists, in catalogue order', () => {
    const list = [{ id: '1', zones: [{ id: '11' }, { id: '12' }, { id: '13' }] }]
    expect(packageZones(list, { gameId: '1', zoneIds: ['13', '11', '99'] }).map((zone) => zone.id)).toEqual(['11', '13'])
    expect(packageZones(list, { gameId: '2', zoneIds: ['11'] })).toEqual([])
  })
})
