// @vitest-environment node
// The emoji records and the repository's caches over a scripted request layer.
import { describe, expect, it } from 'vitest'
import { mapPack, mapTab } from '../emojiRecords.js'
import { createEmojiStoreRepository } from '../emojiStoreRepository.js'

const HOUR = 3600 * 1000

function keyedStorage(entries = {}) {
  const map = new Map(Object.entries(entries))
  return { map, get: (k) => map.get(k) ?? null, set: (k, v) => map.set(k, String(v)), remove: (k) => map.delete(k), keys: () => [...map.keys()] }
}

// Answers by "METHOD path"; records every call.
function scriptedApi(routes) {
  const calls = []
  const answer =
    (method) =>
    async (path, ...rest) => {
      calls.push(`${method} ${path}`)
      const reply = routes[`${method} ${path}`]
      if (reply instanceof Error) throw reply
      return { data: typeof reply === 'function' ? reply(...rest) : (reply ?? { code: 200, data: null }) }
    }
  return { calls, get: answer('GET'), post: answer('POST'), delete: answer('DELETE') }
}

function setup(routes, { entries = { active_user_id: 'u7' }, start = 1_000_000 } = {}) {
  const clock = { t: start }
  const storage = keyedStorage(entries)
  const api = scriptedApi(routes)
  const repository = createEmojiStoreRepository({ api, storage, now: () => clock.t })
  return { clock, storage, api, repository }
}

describe('emoji records', () => {
  it.each([
    [
      { type: 'pack', packId: ' 9 ', tabOssId: ' a ', tabIconUrl: 'b' },
      { type: 'pack', packId: '9', title: '表情包', tabIconUrl: 'a' },
    ],
    [
      { type: 'favorite', packId: '9', title: ' 收藏 ' },
      { type: 'favorite', packId: '', title: '收藏', tabIconUrl: '' },
    ],
    [
      { type: 'weird', tabIconUrl: 'b' },
      { type: 'default', packId: '', title: '默认表情', tabIconUrl: 'b' },
    ],
  ])('tab %j', (raw, expected) => expect(mapTab(raw)).toEqual(expected))

  it.each([
    [12.9, 12],
    [' 250 ', 250],
    ['12.5', 0],
    [Number.NaN, 0],
    [null, 0],
  ])('price %j reads %d cents', (value, cents) => expect(mapPack({ priceCents: value }).priceCents).toBe(cents))

  it('reads flags and the currency default', () => {
    expect(mapPack({ purchased: 'TRUE', addedToPanel: 1, currency: ' ' })).toMatchObject({ purchased: true, addedToPanel: false, currency: 'CNY' })
  })
})

describe('emoji store repository', () => {
  const tabs = { code: '200', data: [{ type: 'default' }, [1], null, { type: 'pack', packId: 'p1', title: '猫' }] }

  it('reads the tabs from memory, then the stored copy of the user scope, then the server', async () => {
    const { api, storage, repository, clock } = setup({ 'GET /app/emoji/tabs': tabs })
    expect((await repository.fetchTabs()).map((tab) => tab.title)).toEqual(['默认表情', '猫'])
    expect(JSON.parse(storage.get('emoji_tabs_cache_u7'))).toHaveLength(2)
    expect(storage.get('emoji_tabs_cache_at_u7')).toBe(String(clock.t))
    await repository.fetchTabs()
    expect(api.calls).toEqual(['GET /app/emoji/tabs'])

    // A fresh page within 12 hours reads the stored copy; past it, the server.
    const again = createEmojiStoreRepository({ api, storage, now: () => clock.t + 12 * HOUR })
    await again.fetchTabs()
    expect(api.calls).toHaveLength(1)
    const later = createEmojiStoreRepository({ api, storage, now: () => clock.t + 12 * HOUR + 1 })
    await later.fetchTabs()
    expect(api.calls).toHaveLength(2)
  })

  it('keeps my packs six hours and falls back to the chat user id, then guest', async () => {
    const { api, storage, repository, clock } = setup({ 'GET /app/emoji/my/packs': { code: 0, data: [{ id: 'p1' }] } }, { entries: { im_user_id: ' im9 ' } })
    await repository.fetchMyPacks()
    expect(storage.get('emoji_my_packs_cache_im9')).toBe('[{"id":"p1"}]')
    const later = createEmojiStoreRepository({ api, storage, now: () => clock.t + 6 * HOUR + 1 })
    await later.fetchMyPacks()
    expect(api.calls).toHaveLength(2)
    storage.remove('im_user_id')
    await createEmojiStoreRepository({ api, storage, now: () => clock.t }).fetchMyPacks()
    expect(storage.get('emoji_my_packs_cache_guest')).not.toBeNull()
  })

  it('rejects with the server message or the fallback, and caches nothing', async () => {
    const { repository, storage } = setup({
      'GET /app/emoji/tabs': { code: 500, msg: ' 维护中 ' },
      'GET /app/emoji/favorite/list': { code: 500, msg: '  ' },
      'GET /app/emoji/my/panel/packs': new Error('Network Error'),
    })
    await expect(repository.fetchTabs()).rejects.toThrow('维护中')
    await expect(repository.fetchFavorites()).rejects.toThrow('加载表情收藏失败')
    await expect(repository.fetchMyPanelPacks()).rejects.toThrow('加载面板表情包失败')
    expect([...storage.map.keys()]).toEqual(['active_user_id'])
  })

  it('checks ids and detail shapes before asking', async () => {
    const { repository, api } = setup({ 'GET /app/emoji/store/packs/p1': { code: 200, data: [] }, 'GET /app/emoji/asset/a1': { code: 200, data: 'x' } })
    await expect(repository.fetchPackDetail(' ')).rejects.toThrow('表情包不存在')
    await expect(repository.purchasePack('')).rejects.toThrow('表情包不存在')
    await expect(repository.fetchAsset('')).rejects.toThrow('表情资源不存在')
    await expect(repository.fetchPackDetail('p1')).rejects.toThrow('表情包详情格式异常')
    await expect(repository.fetchAsset('a1')).rejects.toThrow('表情资源格式异常')
    expect(await repository.fetchPackStickers(' ')).toEqual([])
    await repository.addFavorite(' ')
    expect(api.calls).toEqual(['GET /app/emoji/store/packs/p1', 'GET /app/emoji/asset/a1'])
  })

  it('stores pack stickers in the server field names and clears them on purchase', async () => {
    const detail = {
      code: 200,
      data: { id: 'p1', title: '猫', stickers: [{ id: 's1', name: '喵', ossId: 'http://x/s1.png', fileHash: 'h1', assetType: 'png' }, 'bad'] },
    }
    const { repository, storage, api } = setup({ 'GET /app/emoji/store/packs/p1': detail, 'POST /app/emoji/store/packs/p1/purchase': { code: 200 } })
    const stickers = await repository.fetchPackStickers('p1')
    expect(stickers).toEqual([{ id: 's1', name: '喵', url: 'http://x/s1.png', fileHash: 'h1', assetType: 'png' }])
    expect(JSON.parse(storage.get('emoji_pack_cache_p1_u7'))).toEqual([{ id: 's1', name: '喵', ossId: 'http://x/s1.png', fileHash: 'h1', assetType: 'png' }])
    const version = repository.tabsVersion.value
    await repository.purchasePack('p1')
    expect(storage.get('emoji_pack_cache_p1_u7')).toBeNull()
    expect(repository.tabsVersion.value).toBe(version + 1)
    await repository.fetchPackStickers('p1')
    expect(api.calls.filter((call) => call === 'GET /app/emoji/store/packs/p1')).toHaveLength(2)
  })

  it('keeps a purchase request id across a lost answer and takes a new one after an answer', async () => {
    const sent = []
    const outcomes = [
      Object.assign(new Error('Network Error'), { response: undefined }),
      Object.assign(new Error('Request failed'), { response: { status: 502, data: '' } }),
      { code: 200, data: null },
      { code: 500, msg: '金豆余额不足，请先充值', data: null },
    ]
    const { repository } = setup({
      'POST /app/emoji/store/packs/p1/purchase': (body) => {
        sent.push(body.requestId)
        const next = outcomes.shift()
        if (next instanceof Error) throw next
        return next
      },
    })
    await expect(repository.purchasePack('p1')).rejects.toMatchObject({ message: '购买表情包失败', outcomeUnknown: true })
    await expect(repository.purchasePack('p1')).rejects.toMatchObject({ outcomeUnknown: true })
    await repository.purchasePack('p1')
    await expect(repository.purchasePack('p1')).rejects.toThrow('金豆余额不足，请先充值')
    // The first three carried one id; the answered one freed it.
    expect(new Set(sent.slice(0, 3)).size).toBe(1)
    expect(sent[3]).not.toBe(sent[0])
    expect(sent[0]).toMatch(/^emoji\d+[0-9a-f]{8}$/)
  })

  it('sends the favorite source and reloads favorites after a change', async () => {
    let source = null
    const { repository, api } = setup({
      'GET /app/emoji/favorite/list': { code: 200, data: [{ id: 'a1' }] },
      'POST /app/emoji/favorite/a1': (body, config) => ((source = config.params.source), { code: 200 }),
    })
    await repository.fetchFavorites()
    await repository.addFavorite('a1')
    expect(source).toBe('chat')
    expect(repository.favoritesVersion.value).toBe(1)
    await repository.fetchFavorites()
    expect(api.calls.filter((call) => call.startsWith('GET'))).toHaveLength(2)
  })

  it('clears every stored list of the current scope, other users untouched, raising each version once', async () => {
    const { repository, storage } = setup(
      {},
      {
        entries: {
          active_user_id: 'u7',
          emoji_tabs_cache_u7: '[]',
          emoji_tabs_cache_at_u7: '1',
          emoji_pack_cache_p1_u7: '[]',
          emoji_pack_cache_at_p1_u7: '1',
          emoji_pack_cache_p1_u8: '[]',
          emoji_favorites_cache_u8: '[]',
        },
      },
    )
    repository.clearPersistentCache()
    expect([...storage.map.keys()].sort()).toEqual(['active_user_id', 'emoji_favorites_cache_u8', 'emoji_pack_cache_p1_u8'])
    expect([repository.tabsVersion.value, repository.favoritesVersion.value]).toEqual([1, 1])
  })
})
