/*
 * Sending from the composer. Every send shows a local message at once in the open
 * conversation's cache (the one the chat client creates, or a placeholder of our own
 * for files, videos and voice while they are prepared), replaces it with the service's
 * answer, or marks it failed ("fail") with the text shown; a failed one can be sent
 * again. Sends may overlap: each is tracked by its own local message id.
 */
import { toast } from '../../../app/ui/toast.js'
import { imService } from '../../../session/chat/imService.js'
import { asksReadReceipt } from '../../../session/readStatus.js'
import {
  createTrackedObjectUrl,
  imageSourceFromFile,
  isVideoMessageFile,
  prepareFileMessageAsset,
  prepareImageMessageAsset,
  prepareVideoMessageAsset,
} from '../../../session/chat/attachments/index.js'
import { ELEMENT_TYPES, VIDEO_META_KEY, normalizeMessage } from '../../../session/chat/records/index.js'
import { normalizeComposerText } from './editorText.js'

export const LocalStatus = Object.freeze({ sending: 'unSend', failed: 'fail' })
export const SEND_FAILURE = Object.freeze({
  text: '发送消息失败',
  edit: '编辑消息失败',
  sticker: '发送表情失败',
  image: '发送图片失败',
  video: '发送视频失败',
  file: '发送文件失败',
  audio: '发送语音失败',
  gift: '发送礼物失败',
})
export const EDIT_REFUSALS = Object.freeze({
  sticker: '编辑模式下仅支持发送文本',
  image: '编辑模式下暂不支持发送图片',
  video: '编辑模式下暂不支持发送视频',
  file: '编辑模式下暂不支持发送文件',
  audio: '编辑模式下暂不支持发送语音',
})
export const VIDEO_AS_FILE_NOTICE = '该格式手机上无法直接播放，已按文件发送'
export const SYNC_AFTER_SEND_MS = 80
export const VIDEO_REREAD_ATTEMPTS = 6
export const videoRereadDelay = (attempt) => Math.min(1600, 220 * (attempt + 1))
const SENDING_PREFIX = /^发送中…\s?/

export function localMessageId(kind, now = Date.now(), random = Math.random) {
  const tail = Math.floor(random() * 36 ** 6)
    .toString(36)
    .padStart(6, '0')
    .slice(-6)
  return `local-${kind}-${now}-${tail}`
}

const target = (conversation) => ({ conversationID: conversation.id, kind: conversation.kind, userID: conversation.userId })

/**
 * deps: cache ({ insertLocal, replaceLocal, updateLocal, removeLocal? }), chat (imService),
 * notify (toast), onSent({ conversationId, message }), requestSync(delayMs),
 * needReadReceipt(conversation), now(), random(), sleep(ms), prepare (the attachment
 * preparations, replaceable in tests).
 */
export function createSendPipeline(deps) {
  const chat = deps.chat ?? imService
  const cache = deps.cache
  const notify = deps.notify ?? toast
  const onSent = deps.onSent ?? (() => {})
  const requestSync = deps.requestSync ?? (() => {})
  const needReadReceipt = deps.needReadReceipt ?? ((conversation) => asksReadReceipt(conversation))
  const now = deps.now ?? Date.now
  const random = deps.random ?? Math.random
  const sleep = deps.sleep ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)))
  const prepare = {
    image: prepareImageMessageAsset,
    video: prepareVideoMessageAsset,
    file: prepareFileMessageAsset,
    imageSource: imageSourceFromFile,
    videoUrl: createTrackedObjectUrl,
    ...deps.prepare,
  }
  const failedGifts = new Map() // conversation id -> local id of a failed gift card

  function appended(conversationId, record) {
    cache.insertLocal(conversationId, record)
    requestSync(SYNC_AFTER_SEND_MS)
  }

  function failedPatch(record) {
    const patch = { status: LocalStatus.failed }
    if (record?.previewText) patch.previewText = record.previewText.replace(SENDING_PREFIX, '')
    if (record?.sdkMessage) patch.sdkMessage = record.sdkMessage
    return patch
  }

  function fail(conversationId, localId, record, error, fallback) {
    if (localId) cache.updateLocal(conversationId, localId, failedPatch(record))
    notify.error(error?.message || fallback)
  }

  // A placeholder of our own, shown while a file is prepared.
  function placeholder(conversation, kind, { type, payload = {}, preview, localCustomData = '' }) {
    const id = localMessageId(kind, now(), random)
    const loginUserId = chat.getLoginUserId?.() ?? ''
    const group = conversation.kind === 'group'
    const record = normalizeMessage(
      {
        ID: id,
        conversationID: conversation.id,
        ...(group ? { groupID: conversation.id.replace(/^GROUP/i, '') } : { to: conversation.userId }),
        from: loginUserId,
        flow: 'out',
        isSelf: true,
        type,
        payload,
        status: LocalStatus.sending,
        time: Math.floor(now() / 1000),
        localCustomData,
      },
      { loginUserId, now },
    )
    record.messageID = id
    record.previewText = preview
    appended(conversation.id, record)
    return record
  }

  /**
   * One send through the chat client's `operation`. The client's local message is shown
   * unless a placeholder already is; `onLocal` hears when the message first shows.
   * Answers { ok, message?, localId }.
   */
  async function run(conversation, kind, operation, request, { shown = null, onLocal } = {}) {
    const conversationId = conversation.id
    let localId = shown?.messageID ?? ''
    let created = shown
    if (shown) onLocal?.()
    try {
      const sent = await chat[operation]({
        ...target(conversation),
        needReadReceipt: needReadReceipt(conversation),
        ...request,
        onCreated: (record) => {
          if (shown) {
            created = { ...shown, sdkMessage: record.sdkMessage }
            return
          }
          created = { ...record, status: LocalStatus.sending }
          localId = record.messageID
          appended(conversationId, created)
          onLocal?.()
        },
      })
      if (localId) cache.replaceLocal(conversationId, localId, sent)
      else appended(conversationId, sent)
      onSent({ conversationId, message: sent })
      return { ok: true, message: sent, localId }
    } catch (error) {
      fail(conversationId, localId, created, error, SEND_FAILURE[kind])
      return { ok: false, localId, error }
    }
  }

  // ---- the kinds ----

  function sendText(conversation, { text, atUserList = [], atAll = false, cloudCustomData = '', onLocal } = {}) {
    const value = normalizeComposerText(text).trim()
    if (!conversation || !value) return Promise.resolve({ ok: false, localId: '' })
    const request = { text: value, atUserList, atAll }
    if (cloudCustomData) request.cloudCustomData = cloudCustomData
    return run(conversation, 'text', 'sendTextMessage', request, { onLocal })
  }

  async function modifyText(conversation, message, text) {
    const value = normalizeComposerText(text).trim()
    if (!value) return { ok: false }
    try {
      const edited = await chat.modifyTextMessage(message, value)
      if (edited) cache.replaceLocal(conversation.id, message.messageID, edited)
      return { ok: true, message: edited }
    } catch (error) {
      notify.error(error?.message || SEND_FAILURE.edit)
      return { ok: false, error }
    }
  }

  function sendSticker(conversation, sticker, { cloudCustomData = '', onLocal } = {}) {
    if (!sticker?.assetId || !sticker?.url) {
      notify.error(SEND_FAILURE.sticker)
      return Promise.resolve({ ok: false, localId: '' })
    }
    const payload = { source: sticker.source, packId: sticker.packId ?? '', assetId: sticker.assetId, url: sticker.url, hash: sticker.hash ?? '' }
    return run(conversation, 'sticker', 'sendStickerMessage', { payload, ...(cloudCustomData ? { cloudCustomData } : {}) }, { onLocal })
  }

  async function sendImage(conversation, file, { onLocal } = {}) {
    let asset
    try {
      asset = await prepare.image(prepare.imageSource(file))
    } catch (error) {
      notify.error(error?.message || SEND_FAILURE.image)
      return { ok: false, localId: '' }
    }
    return run(conversation, 'image', 'sendImageMessage', { asset }, { onLocal })
  }

  async function sendFile(conversation, file, { onLocal } = {}) {
    const name = typeof file?.name === 'string' && file.name.trim() ? file.name.trim() : `file-${now()}`
    const shown = placeholder(conversation, 'file', { type: ELEMENT_TYPES.file, payload: { fileName: name, fileSize: file?.size ?? 0 }, preview: '文件' })
    let asset
    try {
      asset = await prepare.file({ file })
    } catch (error) {
      fail(conversation.id, shown.messageID, shown, error, SEND_FAILURE.file)
      return { ok: false, localId: shown.messageID }
    }
    return run(conversation, 'file', 'sendFileMessage', { asset }, { shown, onLocal })
  }

  // Re-reads a sent video until the service gave it a snapshot and a duration.
  async function rereadVideo(conversationId, sent) {
    if (typeof chat.findMessage !== 'function') return
    for (let attempt = 0; attempt < VIDEO_REREAD_ATTEMPTS; attempt += 1) {
      if (attempt > 0) await sleep(videoRereadDelay(attempt))
      const found = await chat.findMessage(sent.messageID).catch(() => null)
      if (found?.videoSnapshotUrl && found?.videoSecond > 0) {
        cache.replaceLocal(conversationId, sent.messageID, found)
        return
      }
    }
  }

  async function sendVideo(conversation, file, { onLocal } = {}) {
    if (!isVideoMessageFile(file)) {
      notify.info(VIDEO_AS_FILE_NOTICE)
      return sendFile(conversation, file, { onLocal })
    }
    const name = typeof file?.name === 'string' && file.name.trim() ? file.name.trim() : `video-${now()}.mp4`
    const meta = { fileName: name, fileSize: file.size, mimeType: file.type || 'video/mp4', videoUrl: prepare.videoUrl(file) }
    const shown = placeholder(conversation, 'video', {
      type: ELEMENT_TYPES.video,
      payload: {},
      preview: '视频',
      localCustomData: JSON.stringify({ [VIDEO_META_KEY]: meta }),
    })
    let asset
    try {
      asset = await prepare.video({ file })
    } catch (error) {
      fail(conversation.id, shown.messageID, shown, error, SEND_FAILURE.video)
      return { ok: false, localId: shown.messageID }
    }
    cache.updateLocal(conversation.id, shown.messageID, { videoSecond: asset.durationSeconds, fileName: asset.fileName, fileSize: asset.fileSize })
    const result = await run(conversation, 'video', 'sendVideoMessage', { asset }, { shown, onLocal })
    if (result.ok) rereadVideo(conversation.id, result.message)
    return result
  }

  // A recorded clip (buildAudioAsset's record).
  function sendAudio(conversation, clip, { onLocal } = {}) {
    const shown = placeholder(conversation, 'audio', {
      type: ELEMENT_TYPES.sound,
      payload: { url: clip.localUrl, second: clip.durationSeconds },
      preview: '语音',
    })
    return run(conversation, 'audio', 'sendAudioMessage', { asset: clip }, { shown, onLocal })
  }

  // The text first, then each attachment in order; each failure speaks for itself.
  async function sendAttachments(conversation, { attachments = [], text = null, atUserList, atAll, cloudCustomData, onLocal } = {}) {
    const results = []
    if (text && text.trim()) results.push(await sendText(conversation, { text, atUserList, atAll, cloudCustomData, onLocal }))
    for (const { kind, file } of attachments) {
      if (kind === 'image') results.push(await sendImage(conversation, file, { onLocal }))
      else if (kind === 'video') results.push(await sendVideo(conversation, file, { onLocal }))
      else results.push(await sendFile(conversation, file, { onLocal }))
    }
    return results
  }

  // A gift's card (the gift service already took the payment): throws on failure, so the
  // gift picker keeps the gift to deliver again; the failed card goes before the retry.
  async function sendGift(conversation, { customElemData, summary }) {
    const earlier = failedGifts.get(conversation.id)
    if (earlier) {
      cache.removeLocal?.(conversation.id, earlier)
      failedGifts.delete(conversation.id)
    }
    const result = await run(conversation, 'gift', 'sendGiftMessage', { customElemData, summary })
    if (result.ok) return result.message
    if (result.localId) failedGifts.set(conversation.id, result.localId)
    throw result.error ?? new Error(SEND_FAILURE.gift)
  }

  // Sends a failed local message again.
  async function resend(conversationId, message) {
    cache.updateLocal(conversationId, message.messageID, { status: LocalStatus.sending })
    try {
      const sent = await chat.resendMessage(message)
      cache.replaceLocal(conversationId, message.messageID, sent)
      onSent({ conversationId, message: sent })
      return { ok: true, message: sent }
    } catch (error) {
      cache.updateLocal(conversationId, message.messageID, { status: LocalStatus.failed })
      notify.error(error?.message || SEND_FAILURE.text)
      return { ok: false, error }
    }
  }

  return { sendText, modifyText, sendSticker, sendImage, sendVideo, sendFile, sendAudio, sendAttachments, sendGift, resend }
}
