// The order gift inbox: oldest first, once per page life, one refresh at a time.
import { describe, expect, it, vi } from 'vitest'
import { createOrderGiftInbox, orderGiftVisual } from '../orderGiftInbox.js'

vi.mock('../../../app/runtimeConfig.js', async (importOriginal) => ({ ...(await importOriginal()), AppConfig: { baseUrls: [] } }))

const card = (name) => JSON.stringify({ type: 'zq_gift', ver: 1, data: { giftNo: name, giftName: name } })
const effect = (giftNo, rating = 5, senderName = '小明') => ({ giftNo, senderName, rating, customElemData: card(giftNo) })

function setup(effects, overrides = {}) {
  const played = []
  const repository = { pendingOrderEffects: vi.fn(async () => effects), markOrderEffectsShown: vi.fn(async () => {}) }
  const inbox = createOrderGiftInbox({
    repository,
    playReward: (visual) => played.push(visual.name),
    hasAccessToken: () => true,
    isHidden: () => false,
    target: null,
    doc: null,
    ...overrides,
  })
  return { inbox, repository, played }
}

describe('order gift inbox', () => {
  it('plays two pending gifts oldest first and reports both in one request, once', async () => {
    const { inbox, repository, played } = setup([effect('新'), effect('旧')])
    await inbox.refresh()
    await inbox.refresh()
    expect(played).toEqual(['旧', '新'])
    expect(repository.markOrderEffectsShown.mock.calls).toEqual([[['新', '旧']]])
    inbox.clear()
    await inbox.refresh()
    expect(played).toEqual(['旧', '新', '旧', '新'])
  })

  it.each([
    ['without an access token', { hasAccessToken: () => false }],
    ['on a hidden page', { isHidden: () => true }],
  ])('does nothing %s', async (label, overrides) => {
    const { inbox, played, repository } = setup([effect('A')], overrides)
    await inbox.refresh()
    expect(played).toEqual([])
    expect(repository.markOrderEffectsShown).not.toHaveBeenCalled()
  })

  it('runs one more pass for refreshes asked during a run, and fails silently', async () => {
    let release
    const { inbox, repository } = setup([])
    repository.pendingOrderEffects.mockImplementationOnce(() => new Promise((resolve, reject) => (release = () => reject(new Error('offline')))))
    const first = inbox.refresh()
    inbox.refresh()
    inbox.refresh()
    release()
    await first
    expect(repository.pendingOrderEffects).toHaveBeenCalledTimes(2)
  })

  it('refreshes on focus at most once per 3000 ms', async () => {
    const target = new EventTarget()
    let now = 0
    const { inbox, repository } = setup([], { target, now: () => now })
    const stop = inbox.attach()
    await vi.waitFor(() => expect(repository.pendingOrderEffects).toHaveBeenCalledTimes(1))
    now = 2999
    target.dispatchEvent(new Event('focus'))
    now = 3000
    target.dispatchEvent(new Event('focus'))
    await vi.waitFor(() => expect(repository.pendingOrderEffects).toHaveBeenCalledTimes(2))
    stop()
    now = 10000
    target.dispatchEvent(new Event('focus'))
    await Promise.resolve()
    expect(repository.pendingOrderEffects).toHaveBeenCalledTimes(2)
  })

  it.each([
    [effect('玫瑰', 5, '小明'), '小明 送你「玫瑰」', '5 星好评 · 感谢你这一单的用心服务'],
    [effect('玫瑰', 0, ''), '老板 送你「玫瑰」', '感谢你这一单的用心服务'],
  ])('words of %j', (input, headline, subline) => expect(orderGiftVisual(input)).toMatchObject({ headline, subline }))
})
