// @vitest-environment node
// The chat's order dialog without mounting: the amount field, the range warning in cents,
// the preselection of scope and zone, and the request id across a retry and a zone change.
import { describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { amountCentsOf, amountRangeWarning, preselect, useProviderCustomOrder } from '../composables/useProviderCustomOrder.js'
import { providerOfferingsOf, staffOptionsOf } from '../orderCardSources.js'

const zones = [
  { id: 'z1', zoneName: 'QQ区' },
  { id: 'z2', zoneName: '微信区' },
]
const catalogue = [
  { id: 'g1', label: '王者荣耀', iconUrl: '', zones },
  { id: 'g2', label: '和平精英', iconUrl: '', zones: [] },
]
const policy = { minCents: 1000, maxCents: 500000, expireHours: 24 }

function setup({ props = {}, offerings, options, sendFails = [] } = {}) {
  let ids = 0
  const fails = [...sendFails]
  const send = vi.fn(async () => {
    const failure = fails.shift()
    if (failure) throw failure
    return { id: '1' }
  })
  const deps = {
    quotes: {
      policy: vi.fn(async () => policy),
      packageTemplates: vi.fn(async () => [{ id: 't1', packageName: '上分 3 局', priceCents: 3000, zoneIds: ['z1'] }]),
      issueDirect: send,
      createByProvider: send,
    },
    sources: {
      staffOptions: vi.fn(async () => options ?? staffOptionsOf({ games: [{ gameId: 'g1', gameName: '王者荣耀' }], serviceTypes: ['coaching'] })),
      providerOfferings: vi.fn(
        async () =>
          offerings ??
          providerOfferingsOf({
            authorizations: [{ id: 'a1', gameId: 'g1', serviceType: 'COMPANION', status: 'active', zoneIds: ['z2'] }],
            packages: [
              {
                id: 'p1',
                authorizationId: 'a1',
                packageName: '开黑 5 局',
                serviceSpec: '5 局',
                description: ' 语音 ',
                price: '50',
                zoneIds: ['z2'],
                listed: true,
              },
              { id: 'p2', authorizationId: 'a1', packageName: '会员套餐', price: '80', zoneIds: ['z2'], listed: true, vipLocked: true },
              { id: 'p3', authorizationId: 'a1', packageName: '下架套餐', price: '80', zoneIds: ['z2'], listed: false },
            ],
          }),
      ),
    },
    catalog: vi.fn(async () => catalogue),
    makeRequestId: () => `rid-${++ids}`,
    toast: { success: vi.fn(), error: vi.fn(), warning: vi.fn() },
  }
  const state = { buyerPublicUserId: '100', consult: null, orderService: false, packageMode: false, ...props }
  const dialog = useProviderCustomOrder(() => state, deps)
  return { dialog, deps, send, state }
}

describe('the amount field', () => {
  it.each([
    ['12.345', '12.34', 1234],
    ['12.34a', '12.34', 1234],
    ['1.2.3', '1.23', 123],
    ['¥ 8', '8', 800],
    ['0', '0', null],
    ['0.00', '0.00', null],
    ['.5', '.5', 50],
    ['', '', null],
    ['1234567890.129', '123456789.12', 12345678912],
  ])('%j keeps %j and counts %s cents', (typed, kept, cents) => {
    const { dialog } = setup()
    dialog.setAmount(typed)
    expect(dialog.amountText.value).toBe(kept)
    expect(amountCentsOf(kept)).toBe(cents)
  })

  it.each([
    [500, '金额范围为 10 ~ 5000'],
    [999, '金额范围为 10 ~ 5000'],
    [1000, ''],
    [500000, ''],
    [500001, '金额范围为 10 ~ 5000'],
  ])('%s cents against a policy of 10 to 5000 warns %j', (cents, warning) => {
    expect(amountRangeWarning(cents, policy)).toBe(warning)
  })

  it('warns nothing while the policy is unknown', () => {
    expect(amountRangeWarning(1, { minCents: null, maxCents: null })).toBe('')
  })
})

describe('opening the dialog', () => {
  it.each([
    ["the consultation's game when allowed", 'g2', ['g1', 'g2'], 'g2'],
    ['nothing when it is not allowed and several are', 'g9', ['g1', 'g2'], ''],
    ['the only game when one is allowed', 'g9', ['g1'], 'g1'],
    ['nothing without a consultation and several games', '', ['g1', 'g2'], ''],
  ])('staff preselect %s', (_, wanted, allowed, chosen) => {
    expect(preselect(wanted, allowed)).toBe(chosen)
  })

  it('for staff with a consultation, chooses its game and type and loads the templates', async () => {
    const { dialog, deps } = setup({ props: { consult: { gameId: 'g1', serviceType: 'coaching', gameName: '王者荣耀' }, packageMode: true } })
    await dialog.open()
    await vi.waitFor(() => expect(dialog.templatesLoading.value).toBe(false))
    expect([dialog.staff.value, dialog.gameId.value, dialog.serviceType.value, dialog.mode.value]).toEqual([true, 'g1', 'COACHING', 'package'])
    expect(deps.quotes.packageTemplates).toHaveBeenCalledWith({ gameId: 'g1', serviceType: 'COACHING' })
    expect(dialog.consultLine.value.text).toBe('买家咨询：王者荣耀 · 练')
    expect(dialog.packages.value).toEqual([])
    dialog.setZone('z1')
    expect(dialog.packages.value.map((item) => item.id)).toEqual(['t1'])
  })

  it('for a provider with one authorization and one zone, preselects both and lists the offered packages at once', async () => {
    const { dialog } = setup({ props: { packageMode: true } })
    await dialog.open()
    expect([dialog.authorizationId.value, dialog.zoneId.value]).toEqual(['a1', 'z2'])
    expect(dialog.packages.value.map((item) => [item.id, item.detail, item.priceCents])).toEqual([['p1', '5 局 · 语音', 5000]])
  })

  it.each([
    ['staff without games', { orderService: true }, { options: { games: [], serviceTypes: ['COACHING'] } }, '你的负责范围里还没有可发单的游戏。'],
    ['a provider without authorizations', {}, { offerings: { authorizations: [], packages: [] } }, '你当前没有有效的服务授权。'],
  ])('shows why nothing can be sent: %s', async (_, props, extra, line) => {
    const { dialog } = setup({ props, ...extra })
    await dialog.open()
    expect(dialog.blocked.value[0]).toBe(line)
  })

  it('shows a load failure with its text', async () => {
    const { dialog, deps } = setup()
    deps.sources.providerOfferings.mockRejectedValueOnce(new ApiError('获取大神运营资料失败'))
    await dialog.open()
    expect([dialog.loadError.value, dialog.loading.value]).toEqual(['获取大神运营资料失败', false])
  })
})

describe('sending', () => {
  it.each([
    ['no title', { title: ' ', amount: '20' }, '请填写订单标题'],
    ['an amount of 0', { title: '双排', amount: '0' }, '请填写正确的金额'],
    ['an amount of 0.00', { title: '双排', amount: '0.00' }, '请填写正确的金额'],
    ['an amount under the policy', { title: '双排', amount: '5' }, '金额范围为 10 ~ 5000'],
  ])('warns about %s and sends nothing', async (_, { title, amount }, warning) => {
    const { dialog, deps, send } = setup()
    await dialog.open()
    dialog.title.value = title
    dialog.setAmount(amount)
    expect(dialog.canSend.value).toBe(amount !== '0' && amount !== '0.00' && title.trim() !== '')
    expect(await dialog.send()).toBe(false)
    expect(deps.toast.warning).toHaveBeenCalledWith(warning)
    expect(send).not.toHaveBeenCalled()
  })

  it('keeps the request id on a retry, and takes a new one after a zone change', async () => {
    const { dialog, send, deps } = setup({
      offerings: providerOfferingsOf({ authorizations: [{ id: 'a1', gameId: 'g1', serviceType: 'COACHING', status: 'ACTIVE', zoneIds: ['z1', 'z2'] }] }),
      sendFails: [new ApiError('网络异常'), new ApiError('网络异常')],
    })
    await dialog.open()
    expect(dialog.zoneId.value).toBe('')
    dialog.setZone('z1')
    dialog.title.value = ' 双排开黑 10 局 '
    dialog.description.value = ' 晚上 '
    dialog.setAmount('12.345')
    expect(await dialog.send()).toBe(false)
    expect(await dialog.send()).toBe(false)
    expect(deps.toast.error).toHaveBeenCalledWith('网络异常')
    expect(dialog.title.value).toBe(' 双排开黑 10 局 ')
    dialog.setZone('z2')
    expect(await dialog.send()).toBe(true)
    const ids = send.mock.calls.map(([body]) => body.requestId)
    expect(ids[0]).toBe(ids[1])
    expect(ids[2]).not.toBe(ids[1])
    expect(send.mock.calls[2][0]).toEqual({
      buyerPublicUserId: '100',
      authorizationId: 'a1',
      requestId: ids[2],
      offer: { title: '双排开黑 10 局', description: '晚上', amountCents: 1234, zoneId: 'z2' },
    })
    expect(deps.toast.success).toHaveBeenCalledWith('自定义订单已发送')
  })

  it('takes a new request id on every opening', async () => {
    const { dialog } = setup()
    await dialog.open()
    const first = dialog.requestId.value
    await dialog.open()
    expect(dialog.requestId.value).not.toBe(first)
  })

  it('sends a package for staff with the game, type, template and zone', async () => {
    const { dialog, send } = setup({ props: { orderService: true, packageMode: true } })
    await dialog.open()
    await vi.waitFor(() => expect(dialog.templatesLoading.value).toBe(false))
    dialog.setZone('z1')
    dialog.choosePackage('t1')
    expect(dialog.footer.value).toEqual({ name: '上分 3 局', price: '¥30.00' })
    expect(await dialog.send()).toBe(true)
    expect(send.mock.calls[0][0]).toMatchObject({ gameId: 'g1', serviceType: 'COACHING', offer: { packageTemplateId: 't1', zoneId: 'z1' } })
  })
})
