/*
 * What the message menu's actions do: each one through the chat client's messaging
 * operations or the conversation view's repository, with its toast texts. Revokes,
 * retries and mutes run once at a time per message.
 */
import { ELEMENT_TYPES as E } from '../../../session/chat/records/messageRecord.js'
import { shownFileName } from '../../../shared/format/fileNames.js'
import { isolated } from '../../../shared/format/isolate.js'
import { messageFavorites } from '../messageFavorites.js'
import { revokeLineOf } from '../stores/messageCache.js'
import { isFailed, muteDurationText, senderLabel } from './messageMenu.js'
import { httpUrl } from '../../../api/envelope.js'

// The sender's name set inside our mute sentences: isolated, so an override in it stops there.
const memberNameIn = (message) => isolated(message.nameCard || message.nick) || '该成员'

const ELEM_TYPES = { [E.text]: 1, [E.image]: 3, [E.sound]: 4, [E.video]: 5, [E.file]: 6, [E.location]: 7 }
const firstLine = (value) =>
  String(value ?? '')
    .split(/\r?\n/)
    .find((line) => line.trim())
    ?.trim() ?? ''
const errorText = (error, fallback) => (error instanceof Error && error.message) || fallback

// {media, cover} from the SDK image list: with a type-0 entry 0 full, 1 large, 2 thumb; else 1, 2, 3 or 4.
export function imageUrls(sdkMessage) {
  const list = sdkMessage?.payload?.imageInfoArray ?? sdkMessage?.payload?.imageInfoList ?? []
  const byType = new Map((Array.isArray(list) ? list : []).map((entry) => [Number(entry?.type), httpUrl(entry?.url ?? entry?.imageUrl)]))
  const zeroBased = byType.has(0)
  const full = zeroBased ? byType.get(0) : byType.get(1)
  const large = zeroBased ? byType.get(1) : byType.get(2)
  const thumb = zeroBased ? byType.get(2) : byType.get(3) || byType.get(4)
  return { media: full || large || thumb || '', cover: thumb || large || full || '' }
}

/**
 * The favourite record of a message, or null when its type cannot be a favourite.
 * ctx: selfAvatar, selfName, conversationTitle, fileUrl (resolved download address).
 */
export function favoriteRecord(message, ctx = {}) {
  const elemType = ELEM_TYPES[message.type]
  if (!elemType) return null
  const sdk = message.sdkMessage ?? {}
  const seconds = Math.floor((Number(message.timestampMs) || 0) / 1000)
  const random = message.rawMessage?.random ?? sdk.random ?? 0
  const peer = message.isSelf ? message.to || message.userID : message.from
  const record = {
    conversationId:
      message.kind === 'group' ? `group_${message.groupID || String(message.conversationID).replace(/^GROUP/, '')}` : `c2c_${message.userID || peer}`,
    msgKey: sdk.msgID || sdk.id || sdk.ID || message.messageID || `${message.from}_${seconds}_${random}`,
    elemType,
    fromUserId: message.from,
    fromName: senderLabel(message, ctx),
    fromAvatar: message.isSelf ? ctx.selfAvatar || message.avatar || '' : message.avatar || '',
    msgTime: seconds,
  }
  switch (elemType) {
    case 1:
      return { ...record, summary: firstLine(message.text) || '文本', textContent: message.text ?? '' }
    case 3: {
      const { media, cover } = imageUrls(sdk)
      return { ...record, summary: '图片', originMediaUrl: media, originCoverUrl: cover }
    }
    case 4:
      return { ...record, summary: message.soundSecond ? `语音 ${message.soundSecond}″` : '语音' }
    case 5:
      return {
        ...record,
        summary: message.videoSecond ? `视频 ${message.videoSecond}s` : '视频',
        duration: Math.floor(message.videoSecond || 0),
        originMediaUrl: httpUrl(message.videoUrl),
        originCoverUrl: httpUrl(message.videoSnapshotUrl),
      }
    case 6:
      return {
        ...record,
        summary: shownFileName(message.fileName) || '文件',
        fileName: shownFileName(message.fileName),
        fileSize: message.fileSize || 0,
        originMediaUrl: httpUrl(ctx.fileUrl),
      }
    default:
      return {
        ...record,
        summary: firstLine(message.locationDescription) || '位置',
        locationDesc: message.locationDescription ?? '',
        latitude: message.locationLatitude ?? 0,
        longitude: message.locationLongitude ?? 0,
      }
  }
}

/**
 * deps: chat (the chat client with its messaging and group operations), cache
 * (messageCache), revokedTexts, favorites ({add}, the favorites area's), toast, clipboard
 * ({writeText}), confirm({title, message, confirmText}) -> Promise<boolean>,
 * chooseMuteSeconds(message) -> Promise<number|null>, translationLanguage(), now(),
 * resent(message) (a failed message that went out on a retry),
 * view: {setReply(message), setEdit(message), putComposerText(text), forward(message),
 * setMemberMute(userId, muteTime), selfName, selfAvatar, conversationTitle,
 * translationAvailable, voiceToTextAvailable, dispatchVoiceToText(id), addEmoji(message)}.
 */
export function createMessageActions(deps) {
  const { chat, cache, revokedTexts, toast } = deps
  const favorites = deps.favorites ?? messageFavorites
  const now = deps.now ?? (() => Date.now())
  const busy = new Set()
  const once = async (key, run) => {
    if (busy.has(key)) return
    busy.add(key)
    try {
      await run()
    } finally {
      busy.delete(key)
    }
  }

  const handlers = {
    async copy(message) {
      const value = message.text || message.previewText || ''
      if (!value.trim()) return toast.info('当前消息暂无可复制文本')
      try {
        await deps.clipboard.writeText(value)
        toast.success('已复制')
      } catch {
        toast.error('复制失败')
      }
    },
    forward: (message, view) => view.forward?.(message),
    reply(message, view) {
      view.setEdit(null)
      view.setReply(message)
    },
    async favorite(message, view) {
      let fileUrl = ''
      if (message.type === E.file) fileUrl = (await chat.resolveFileDownloadSource?.(message).catch(() => null))?.url ?? ''
      const record = favoriteRecord(message, { ...view, fileUrl })
      if (!record) return toast.info('当前消息暂不支持收藏')
      try {
        const { duplicated } = await favorites.add(record)
        toast.success(duplicated ? '已收藏过' : '已收藏')
      } catch (error) {
        toast.error(errorText(error, '收藏失败'))
      }
    },
    addEmoji: (message, view) => (message.stickerAssetId ? view.addEmoji?.(message) : toast.info('该表情缺少资源信息')),
    async translate(message, view) {
      if (!view.translationAvailable) return toast.info('消息翻译功能当前不可用')
      const source = message.text || message.previewText || ''
      if (!source.trim()) return toast.info('该消息内容不支持翻译')
      try {
        const translated = await chat.translateText(source, deps.translationLanguage?.() ?? 'zh')
        if (!String(translated ?? '').trim()) return toast.info('该消息内容不支持翻译')
        let local = {}
        try {
          local = JSON.parse(message.localCustomData || '{}') ?? {}
        } catch {
          local = {}
        }
        const localCustomData = JSON.stringify({ ...local, translatedText: translated })
        cache.updateMessage(message.conversationID, message.messageID, { translatedText: translated, localCustomData })
        toast.success('翻译完成')
      } catch (error) {
        toast.error(errorText(error, '翻译失败'))
      }
    },
    voiceToText: (message, view) => view.dispatchVoiceToText?.(message.messageID),
    retry: (message) =>
      once(`retry:${message.messageID}`, async () => {
        if (!message.isSelf || !isFailed(message)) return
        cache.updateMessage(message.conversationID, message.messageID, { status: 'unSend' })
        try {
          const resent = await chat.resendMessage(message)
          cache.replaceMessage(message.conversationID, message.messageID, resent)
          deps.resent?.(message)
        } catch (error) {
          cache.updateMessage(message.conversationID, message.messageID, { status: 'fail' })
          toast.error(errorText(error, '发送失败'))
        }
      }),
    mute: (message, view) =>
      once(`mute:${message.from}`, async () => {
        const seconds = await deps.chooseMuteSeconds?.(message)
        if (!seconds) return
        const name = memberNameIn(message)
        try {
          await chat.muteGroupMember(message.groupID, message.from, seconds)
          view.setMemberMute?.(message.from, Math.floor(now() / 1000) + seconds)
          toast.success(`已禁言 ${name} ${muteDurationText(seconds)}`)
        } catch (error) {
          toast.error(errorText(error, '禁言失败'))
        }
      }),
    unmute: (message, view) =>
      once(`mute:${message.from}`, async () => {
        const name = memberNameIn(message)
        try {
          await chat.muteGroupMember(message.groupID, message.from, 0)
          view.setMemberMute?.(message.from, 0)
          toast.success(`已解除 ${name} 的禁言`)
        } catch (error) {
          toast.error(errorText(error, '解除禁言失败'))
        }
      }),
    revoke: (message) =>
      once(`revoke:${message.messageID}`, async () => {
        if (!message.isSelf) return
        try {
          await chat.revokeChatMessage(message, { adminRevoked: false })
          if (message.type === E.text) revokedTexts.remember(message.messageID, message.text, message.timestampMs)
          cache.updateMessage(message.conversationID, message.messageID, (old) => {
            const revoked = { ...old, isRevoked: true }
            const line = revokeLineOf(revoked)
            return { ...revoked, text: line, previewText: line }
          })
          toast.success('已撤回消息')
        } catch (error) {
          toast.error(errorText(error, '撤回消息失败'))
        }
      }),
    async delete(message) {
      const confirmed = await deps.confirm({ title: '删除消息', message: '确定删除这条消息吗？', confirmText: '删除' })
      if (!confirmed) return
      try {
        await chat.deleteChatMessages([message])
        cache.removeMessages(message.conversationID, [message.messageID])
      } catch (error) {
        toast.error(errorText(error, '删除消息失败'))
      }
    },
    reEdit(message, view) {
      const stored = revokedTexts.textOf(message.messageID)
      if (!message.isSelf || !message.isRevoked || !stored) return
      view.setEdit(null)
      view.putComposerText(stored)
    },
  }

  return {
    // Runs the action of a menu item or row button; unknown ids do nothing.
    run(action, message, view) {
      const handler = handlers[action]
      return handler ? handler(message, view) : undefined
    },
    canReEdit: (message) => message.isSelf === true && message.isRevoked === true && revokedTexts.textOf(message.messageID) !== '',
  }
}
