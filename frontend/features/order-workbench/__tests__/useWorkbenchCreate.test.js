// @vitest-environment node
// What 录单 says when no package can be picked: the game offers none of the service type,
// whatever zone is chosen, or none fits the chosen zone.
import { describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { useWorkbenchCreate } from '../composables/useWorkbenchCreate.js'
import { createOptionsOf } from '../workbenchRecords.js'

const GAMES = [
  {
    id: '1',
    zones: [
      { id: '11', zoneName: '微信区' },
      { id: '12', zoneName: 'QQ区' },
    ],
  },
  { id: '2', zones: [] },
]
const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

async function chosen(packages, zoneId) {
  const options = (query = {}) =>
    createOptionsOf({
      games: [
        { gameId: '1', gameName: '王者荣耀' },
        { gameId: '2', gameName: '和平精英' },
      ],
      serviceTypes: ['COMPANION'],
      packages: query.gameId ? packages : [],
    })
  const create = useWorkbenchCreate({
    repository: { options: vi.fn(async (query) => options(query)) },
    notify: { error: vi.fn() },
    loadGames: async () => GAMES,
  })
  await create.load()
  create.form.gameId = '1'
  await nextTick()
  await flush()
  create.form.zoneId = zoneId
  await nextTick()
  return create.packagesEmptyText.value
}

describe('录单 without a package to pick', () => {
  it.each([
    ['no packages at all, no zone', [], '', '该游戏暂未开放这类服务的套餐'],
    ['no packages at all, a zone chosen', [], '11', '该游戏暂未开放这类服务的套餐'],
    ['packages of another zone', [{ id: 'p1', packageName: '双排', price: '50', zoneIds: ['12'] }], '11', '「微信区」暂无适用的套餐，可换个区服或改用自定义'],
    ['a package of the zone', [{ id: 'p1', packageName: '双排', price: '50', zoneIds: ['11'] }], '11', ''],
  ])('%s', async (_, packages, zoneId, text) => {
    expect(await chosen(packages, zoneId)).toBe(text)
  })
})
