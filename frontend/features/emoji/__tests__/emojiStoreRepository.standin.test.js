// @vitest-environment node
// The emoji store repository against the in-process stand-in: the panel's lists, a
// purchase that reloads the tabs and packs, favorites, and the sticker records the file
// cache downloads from.
import { describe, expect, it } from 'vitest'
import { useStandin } from '../../../test/standin.js'
import { createEmojiStoreRepository } from '../emojiStoreRepository.js'

const env = useStandin({ signedIn: true })
const repositoryOf = (win) => createEmojiStoreRepository({ api: win.http, storage: { ...win.storage, keys: () => [...win.copy.keys()] } })

describe('emoji store against the stand-in', () => {
  it('buys a pack: the tabs, my packs and panel packs reload with it', async () => {
    const repository = repositoryOf(env.win)
    expect((await repository.fetchTabs()).map((tab) => tab.title)).toEqual(['默认表情', '我的收藏', '小圆脸日常'])
    const store = await repository.fetchStorePacks()
    expect(store.find((pack) => pack.id === '1002')).toMatchObject({
      title: '薄荷心情',
      priceCents: 600,
      currency: 'CNY',
      purchased: false,
      addedToPanel: false,
    })
    await expect(repository.addPanelPack('1002')).rejects.toThrow('请先获取该表情包')

    await repository.purchasePack('1002')
    expect((await repository.fetchTabs()).map((tab) => tab.packId)).toEqual(['', '', '1001', '1002'])
    expect((await repository.fetchMyPanelPacks()).map((pack) => pack.id)).toEqual(['1001', '1002'])
    await expect(repository.purchasePack('1002')).rejects.toThrow('已拥有该表情包')
    expect((await env.admin.emoji.holdings('demo')).purchases).toHaveLength(1)

    await repository.removePanelPack('1001')
    expect((await repository.fetchMyPanelPacks()).map((pack) => pack.id)).toEqual(['1002'])
  })

  it('reads pack stickers and assets with addresses the stand-in serves', async () => {
    const repository = repositoryOf(env.win)
    const stickers = await repository.fetchPackStickers('1001')
    expect(stickers).toHaveLength(4)
    expect(stickers[0]).toMatchObject({ id: '100101', name: '开心', assetType: 'png', fileHash: expect.stringMatching(/^[0-9a-f]{64}$/) })
    expect(await repository.fetchAsset('100101')).toEqual(stickers[0])
    const image = await fetch(stickers[0].url)
    expect(image.headers.get('content-type')).toBe('image/png')
    await expect(repository.fetchAsset('999999')).rejects.toThrow('表情资源不存在')
  })

  it('adds and removes favorites, reloading the list each time', async () => {
    const repository = repositoryOf(env.win)
    expect(await repository.fetchFavorites()).toEqual([])
    await repository.addFavorite('100102')
    expect((await repository.fetchFavorites()).map((sticker) => sticker.id)).toEqual(['100102'])
    await repository.removeFavorite('100102')
    expect(await repository.fetchFavorites()).toEqual([])
    await expect(repository.removeFavorite('100102')).rejects.toThrow('表情未收藏')
  })
})
