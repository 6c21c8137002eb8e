// @vitest-environment node
// The emoji center's behaviour over a scripted repository: card and detail actions, the
// confirmations (none for a free pack), one action at a time, a pack opened before the
// lists arrived, and a switch that drops the old pack's detail and look-ups.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { EmojiSection, cardAction, detailAction, useEmojiCenter } from '../composables/useEmojiCenter.js'
import { UNKNOWN_OUTCOME_TEXT } from '../../../session/requestIds.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const pack = (id, fields = {}) => ({ id, title: `包${id}`, priceCents: 0, purchased: false, addedToPanel: false, coverUrl: `http://x/c${id}.png`, ...fields })
const withStickers = (p, n) => ({ ...p, stickers: Array.from({ length: n }, (_, i) => ({ id: `${p.id}-${i}`, name: '', url: `http://x/${p.id}-${i}.png` })) })

function deferred() {
  let resolve
  const promise = new Promise((r) => (resolve = r))
  return { promise, resolve }
}

function setup({ store = [pack('1'), pack('2', { priceCents: 600 })], details = {}, confirmAnswer = true } = {}) {
  const repository = {
    fetchStorePacks: vi.fn(async () => store),
    fetchMyPacks: vi.fn(async () => store.filter((p) => p.purchased)),
    fetchMyPanelPacks: vi.fn(async () => store.filter((p) => p.addedToPanel)),
    fetchPackDetail: vi.fn(async (id) => (details[id] ? details[id].promise : withStickers(store.find((p) => p.id === id) ?? pack(id), 4))),
    purchasePack: vi.fn(async () => {}),
    addPanelPack: vi.fn(async () => {}),
    removePanelPack: vi.fn(async () => {}),
    invalidateAll: vi.fn(),
  }
  const asked = []
  const fileCache = {
    isSupported: () => true,
    resolveStickerAsset: vi.fn(async (request) => (asked.push(request.assetId), request.remoteUrl)),
    prefetchStickerAsset: vi.fn(async (request) => (asked.push(`download ${request.assetId}`), `blob:${request.assetId}`)),
  }
  const notify = { success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() }
  const confirm = vi.fn(async () => confirmAnswer)
  const center = useEmojiCenter({ repository, fileCache, notify, confirm })
  return { center, repository, fileCache, asked, notify, confirm }
}

describe('emoji center actions', () => {
  it.each([
    ['store, not owned, free', pack('1'), EmojiSection.store, 'buy', '免费'],
    ['store, not owned, paid', pack('1', { priceCents: 600 }), EmojiSection.store, 'buy', '购买'],
    ['owned, not in the panel', pack('1', { purchased: true }), EmojiSection.mine, 'add', '添加'],
    ['in the panel', pack('1', { purchased: true, addedToPanel: true }), EmojiSection.store, 'none', '已添加'],
    ['the panel list', pack('1', { purchased: true, addedToPanel: true }), EmojiSection.panel, 'remove', '移除'],
  ])('card of a pack %s', (_, p, section, kind, label) => expect(cardAction(p, section)).toEqual({ kind, label }))

  it.each([
    [pack('1', { priceCents: 300 }), 'buy', '3.00 金豆 购买并添加'],
    [pack('1', { purchased: true }), 'add', '添加到聊天'],
    [pack('1', { purchased: true, addedToPanel: true }), 'remove', '从聊天表情移除'],
  ])('detail of %j', (p, kind, label) => expect(detailAction(p)).toEqual({ kind, label }))

  it('buys a free pack without asking and a paid one after the confirmation, each reloading the lists', async () => {
    const { center, repository, confirm, notify } = setup()
    await center.load()
    await center.act(pack('1'), 'buy')
    expect(confirm).not.toHaveBeenCalled()
    expect(repository.purchasePack).toHaveBeenCalledWith('1')
    await center.act(pack('2', { priceCents: 600 }), 'buy')
    expect(confirm).toHaveBeenCalledWith({
      title: '购买表情包',
      message: '确认以 6.00 金豆 购买「包2」吗？购买后会自动加入聊天面板。',
      confirmText: '确认购买',
    })
    expect(notify.success.mock.calls).toEqual([['已添加到聊天面板'], ['已添加到聊天面板']])
    expect(repository.fetchStorePacks).toHaveBeenCalledTimes(3)
  })

  it('removes only after the danger confirmation, and a refusal changes nothing', async () => {
    const { center, repository, confirm, notify } = setup({ confirmAnswer: false })
    await center.act(pack('1', { title: '' }), 'remove')
    expect(confirm).toHaveBeenCalledWith({
      title: '移除表情包',
      message: '仅从聊天表情面板移除「未命名表情包」，不会删除购买记录。',
      confirmText: '移除',
      danger: true,
    })
    expect(repository.removePanelPack).not.toHaveBeenCalled()
    confirm.mockResolvedValue(true)
    await center.act(pack('1'), 'remove')
    expect(notify.success).toHaveBeenCalledWith('已从聊天面板移除')
  })

  it('runs one action at a time and shows the failure text', async () => {
    const { center, repository, notify } = setup()
    const gate = deferred()
    repository.addPanelPack.mockReturnValueOnce(gate.promise)
    const first = center.act(pack('1', { purchased: true }), 'add')
    await center.act(pack('2', { purchased: true }), 'add')
    expect(repository.addPanelPack).toHaveBeenCalledTimes(1)
    gate.resolve()
    await first
    repository.purchasePack.mockRejectedValueOnce(new Error('金豆余额不足，请先充值'))
    await center.act(pack('3'), 'buy')
    repository.purchasePack.mockRejectedValueOnce(new Error(''))
    await center.act(pack('3'), 'buy')
    // A lost answer is no failure: the pack may be paid.
    repository.purchasePack.mockRejectedValueOnce(Object.assign(new Error('购买表情包失败'), { outcomeUnknown: true }))
    await center.act(pack('3'), 'buy')
    expect(notify.error.mock.calls).toEqual([['金豆余额不足，请先充值'], ['操作失败']])
    expect(notify.warning.mock.calls).toEqual([[UNKNOWN_OUTCOME_TEXT]])
  })
})

describe('emoji center selection', () => {
  it('opens a pack asked for before the lists came, in the store', async () => {
    const { center, repository } = setup()
    center.switchSection(EmojiSection.panel)
    const loading = center.load()
    center.openPack('2')
    await loading
    await vi.advanceTimersByTimeAsync(0)
    expect(center.section.value).toBe(EmojiSection.store)
    expect(center.selectedId.value).toBe('2')
    expect(repository.fetchPackDetail).toHaveBeenCalledWith('2')
  })

  it('drops the old pack on a switch: its late detail and its look-ups', async () => {
    const slow = deferred()
    const { center, asked } = setup({ details: { 1: slow } })
    await center.load()
    const first = center.select('1')
    await center.select('2')
    slow.resolve(withStickers(pack('1'), 40))
    await first
    await vi.advanceTimersByTimeAsync(2000)
    expect(center.detail.value.pack.id).toBe('2')
    expect(asked.filter((id) => /^(download )?1-/.test(id))).toEqual([])

    // A switch in the middle of a big pack: nothing more for it afterwards.
    const big = setup({ store: [pack('7'), pack('8')] })
    big.repository.fetchPackDetail.mockImplementation(async (id) => withStickers(pack(id), id === '7' ? 400 : 4))
    await big.center.load()
    await big.center.select('7')
    await vi.advanceTimersByTimeAsync(100)
    const askedBefore = big.asked.length
    expect(big.center.stickers.value).toHaveLength(54)
    await big.center.select('8')
    await vi.advanceTimersByTimeAsync(3000)
    expect(big.asked.slice(askedBefore).filter((id) => /7-/.test(id))).toEqual([])
    expect(big.center.stickers.value.map((s) => s.id)).toEqual(['8-0', '8-1', '8-2', '8-3'])
  })
})
