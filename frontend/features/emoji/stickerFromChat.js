// A sticker message's "添加表情": a store sticker opens the emoji center at its pack; any
// other sticker joins the user's favorite stickers.
import { OPEN_EMOJI_PACK_EVENT, raisePageEvent } from '../../app/events.js'
import { toast } from '../../app/ui/toast.js'
import { emojiStoreRepository } from './emojiStoreRepository.js'

const textOf = (value) => String(value ?? '').trim()

// message: a message record ({ stickerAssetId, stickerSource, stickerPackId }).
export async function addStickerFromChat(message, { repository = emojiStoreRepository, notify = toast, raise = raisePageEvent } = {}) {
  try {
    const assetId = textOf(message?.stickerAssetId)
    if (!assetId) return notify.info('该表情缺少资源信息')
    if (textOf(message.stickerSource) === 'store') {
      const packId = textOf(message.stickerPackId)
      if (!packId) return notify.info('该表情缺少分组信息')
      return raise(OPEN_EMOJI_PACK_EVENT, { packId })
    }
    try {
      await repository.addFavorite(assetId, 'chat')
      notify.success('已添加到表情')
    } catch (error) {
      notify.error(textOf(error?.message) || '收藏表情失败')
    }
  } catch {
    notify.error('添加表情失败')
  }
}
