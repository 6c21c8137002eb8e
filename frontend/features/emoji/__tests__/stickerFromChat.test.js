// @vitest-environment node
// A sticker message's "添加表情": which stickers open their pack, which join the favorites,
// and the texts of each outcome.
import { describe, expect, it, vi } from 'vitest'
import { addStickerFromChat } from '../stickerFromChat.js'

function run(message, { addFavorite = async () => {} } = {}) {
  const notify = { info: vi.fn(), success: vi.fn(), error: vi.fn() }
  const raise = vi.fn()
  const repository = { addFavorite: vi.fn(addFavorite) }
  return addStickerFromChat(message, { repository, notify, raise }).then(() => ({ notify, raise, repository }))
}

describe('add a sticker from a chat', () => {
  it.each([
    ['no asset', { stickerAssetId: ' ', stickerSource: 'store', stickerPackId: '7' }, 'info', '该表情缺少资源信息'],
    ['a store sticker without its pack', { stickerAssetId: 'a1', stickerSource: 'store', stickerPackId: '' }, 'info', '该表情缺少分组信息'],
    ['a favorite sticker', { stickerAssetId: 'a1', stickerSource: 'favorite' }, 'success', '已添加到表情'],
  ])('%s', async (_, message, kind, text) => {
    const { notify, raise } = await run(message)
    expect(notify[kind]).toHaveBeenCalledWith(text)
    expect(raise).not.toHaveBeenCalled()
  })

  it("opens the emoji center at a store sticker's pack and adds nothing", async () => {
    const { raise, repository } = await run({ stickerAssetId: 'a1', stickerSource: 'store', stickerPackId: ' 1003 ' })
    expect(raise).toHaveBeenCalledWith('zq:open-emoji-pack', { packId: '1003' })
    expect(repository.addFavorite).not.toHaveBeenCalled()
  })

  it.each([
    ["the service's text", new Error('最多收藏 300 个表情'), '最多收藏 300 个表情'],
    ['the fallback', new Error(' '), '收藏表情失败'],
  ])('adds other stickers to the favorites with the source "chat"; a failure shows %s', async (_, failure, text) => {
    const ok = await run({ stickerAssetId: 'a1', stickerSource: '' })
    expect(ok.repository.addFavorite).toHaveBeenCalledWith('a1', 'chat')
    const { notify } = await run({ stickerAssetId: 'a1' }, { addFavorite: async () => Promise.reject(failure) })
    expect(notify.error).toHaveBeenCalledWith(text)
  })
})
