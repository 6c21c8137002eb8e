// @vitest-environment node
// Ordering from a provider: directions and their labels, zones and the preselection, the
// missing-choice refusals, the full-provider question and one request id per choice.
import { describe, expect, it, vi } from 'vitest'
import { nextTick, shallowRef } from 'vue'
import { orderDirections, packageGroups, useProviderOrderCreate } from '../composables/useProviderOrderCreate.js'

const games = [
  {
    id: 'g1',
    label: '王者',
    zones: [
      { id: 'z1', zoneName: '微信区' },
      { id: 'z2', zoneName: 'QQ区' },
    ],
  },
  { id: 'g2', label: '和平', zones: [{ id: 'z9', zoneName: '安卓' }] },
]
const pkg = (id, gameId, serviceType, zoneIds, extra = {}) => ({
  packageTemplateId: id,
  authorizationId: `a-${id}`,
  packageName: `套餐${id}`,
  priceCents: 1200,
  gameId,
  serviceType,
  zoneIds,
  groupId: '',
  groupName: '',
  ...extra,
})

function setup({ packages, request = {}, orderFull = false, answer = true, createDirect, uuids = false } = {}) {
  const provider = shallowRef({ displayName: '阿飞', orderFull, packages })
  const dispatch = { createDirect: vi.fn(createDirect ?? (async (body) => ({ orderId: '55', order: null, body }))) }
  const ask = vi.fn(async () => answer)
  const notify = { warning: vi.fn(), error: vi.fn() }
  let ids = 0
  const makeRequestId = uuids ? undefined : () => `r${++ids}`
  const view = useProviderOrderCreate({ provider: () => provider.value, games: () => games, request, dispatch, ask, notify, makeRequestId })
  view.preselect()
  return { view, dispatch, ask, notify }
}

describe('directions', () => {
  it.each([
    ['one game: the mark only', [pkg('1', 'g1', 'COACHING', ['z1']), pkg('2', 'g1', 'COMPANION', ['z1'])], ['陪', '练']],
    ['several games: game and mark', [pkg('1', 'g2', 'COACHING', ['z9']), pkg('2', 'g1', 'COMPANION', ['z1'])], ['王者 · 陪', '和平 · 练']],
  ])('%s, companion first', (_, packages, labels) => {
    expect(orderDirections(packages, games).map((entry) => entry.label)).toEqual(labels)
  })
})

describe('package groups', () => {
  it('keeps groups in first-seen order within the zone, the ungrouped last under 其他', () => {
    const [direction] = orderDirections(
      [
        pkg('1', 'g1', 'COMPANION', ['z1']),
        pkg('2', 'g1', 'COMPANION', ['z1'], { groupId: 'b', groupName: '上分' }),
        pkg('3', 'g1', 'COMPANION', ['z2'], { groupId: 'a', groupName: '陪练' }),
        pkg('4', 'g1', 'COMPANION', ['z1'], { groupId: 'b', groupName: '上分' }),
      ],
      games,
    )
    expect(packageGroups(direction, 'z1').map((group) => [group.name, group.packages.map((item) => item.packageTemplateId)])).toEqual([
      ['上分', ['2', '4']],
      ['其他', ['1']],
    ])
  })
})

describe('preselection', () => {
  it.each([
    [
      'the requested package with its one zone',
      [pkg('1', 'g1', 'COACHING', ['z1', 'z2']), pkg('2', 'g1', 'COACHING', ['z2'])],
      { packageTemplateId: '2' },
      'z2',
      '2',
    ],
    ['the only package, the first of its two zones', [pkg('1', 'g1', 'COACHING', ['z1', 'z2'])], {}, 'z1', '1'],
    [
      'the requested package of two zones, the first',
      [pkg('1', 'g1', 'COACHING', ['z2', 'z1']), pkg('2', 'g1', 'COACHING', ['z1'])],
      { packageTemplateId: '1' },
      'z1',
      '1',
    ],
    ['the only package and the requested zone', [pkg('1', 'g1', 'COACHING', ['z1', 'z2'])], { zoneId: 'z1' }, 'z1', '1'],
    ['a lone zone chosen by itself', [pkg('1', 'g2', 'COMPANION', ['z9']), pkg('2', 'g2', 'COMPANION', ['z9'])], {}, 'z9', ''],
  ])('%s', (_, packages, request, zoneId, packageTemplateId) => {
    const { view } = setup({ packages, request })
    expect(view.choice.zoneId).toBe(zoneId)
    expect(view.choice.packageTemplateId).toBe(packageTemplateId)
  })
})

describe('creating', () => {
  const packages = [pkg('1', 'g1', 'COMPANION', ['z1', 'z2']), pkg('2', 'g1', 'COMPANION', ['z1'])]

  it.each([
    ['no zone', {}, '请选择区服'],
    ['no package', { zoneId: 'z1' }, '请选择服务套餐'],
  ])('refuses with %s', async (_, request, text) => {
    const { view, dispatch, notify } = setup({ packages, request })
    await expect(view.create()).resolves.toBeNull()
    expect(notify.warning).toHaveBeenCalledWith(text)
    expect(dispatch.createDirect).not.toHaveBeenCalled()
  })

  it('creates under a random UUID by default', async () => {
    const { view, dispatch } = setup({ packages, request: { packageTemplateId: '2' }, uuids: true })
    await view.create()
    expect(dispatch.createDirect.mock.calls[0][0].requestId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
  })

  it('asks first when the provider is full, and stops on "再看看"', async () => {
    const { view, dispatch, ask } = setup({ packages, request: { packageTemplateId: '2' }, orderFull: true, answer: false })
    await expect(view.create()).resolves.toBeNull()
    expect(ask).toHaveBeenCalledWith(expect.objectContaining({ title: '大神接单已满', confirmText: '仍然下单', cancelText: '再看看' }))
    expect(dispatch.createDirect).not.toHaveBeenCalled()
  })

  it('keeps the request id across failures until the choice changes, then reads "继续支付"', async () => {
    const createDirect = vi.fn().mockRejectedValueOnce(new Error('网络异常')).mockResolvedValue({ orderId: '55', order: null })
    const { view, notify } = setup({ packages, request: { packageTemplateId: '2' }, createDirect })
    view.form.schedule = '今晚'
    view.form.note = ' 带我上分 '
    await nextTick()
    await view.create()
    expect(notify.error).toHaveBeenCalledWith('网络异常')
    await view.create()
    view.chooseZone('z2')
    view.chooseZone('z1')
    view.choice.packageTemplateId = '1'
    await nextTick()
    expect(view.buttonText.value).toBe('创建并支付')
    await view.create()
    const bodies = createDirect.mock.calls.map(([body]) => body)
    expect(bodies.map((body) => body.requestId)).toEqual(['r1', 'r1', 'r2'])
    expect(bodies[0]).toEqual({
      authorizationId: 'a-2',
      zoneId: 'z1',
      packageTemplateId: '2',
      quantity: 1,
      buyerNote: '带我上分',
      durationText: '',
      scheduleText: '今晚',
      requestId: 'r1',
    })
    expect(view.buttonText.value).toBe('继续支付')
    expect(view.footer.value).toBe('套餐1 · 应付 12.00 金豆')
  })
})
