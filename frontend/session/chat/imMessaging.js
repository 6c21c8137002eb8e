/*
 * The chat client's operations that create or change messages and conversations:
 * sending each kind of message, resend, revoke, edit, delete, forward, merged records,
 * favourites, translation, voice to text, file downloads and the per-conversation
 * settings (draft, pin, mute, delete, clear). They are methods of the chat client
 * (installed on ImService) and throw an Error with the Chinese text to show.
 */
import {
  buildAudioAsset,
  downloadUrlAsFile as fetchUrlAsFile,
  prepareFileMessageAsset,
  prepareImageMessageAsset,
  prepareVideoMessageAsset,
  saveFileToDisk,
} from './attachments/index.js'
import { IM_INIT_FAILED, IM_NOT_READY, normalizeSdkErrorMessage, valueAddedErrorMessage, valueAddedFeatureUnavailableMessage } from './errorTexts.js'
import { listIn, replyData } from './imReplies.js'
import { miniProgramElement, stickerElement, typingStatusElement, userCardElement } from './payloads/index.js'
import { firstText, isPlainObject, parseJsonObject, text } from '../readers.js'
import { ELEMENT_TYPES, attachVideoMessageMeta, mergedSource, normalizeMergedMessages, normalizeMessage } from './records/index.js'

export { IM_INIT_FAILED, IM_NOT_READY }
const FAILED_STATUSES = new Set(['fail', 'failed', 'error'])
const FORWARDABLE_STATUSES = new Set(['', 'success', 'succ'])
const MERGED_LIST_KEYS = ['messageList', 'messageListArray', 'messages']
const REMIND = { muted: 'AcceptNotNotify', notify: 'AcceptAndNotify' }
const noProgress = () => {}

// An Error with the text to show; the SDK's code rides along for callers that branch on it.
function failure(message, cause) {
  const error = new Error(message)
  if (cause !== undefined) {
    error.cause = cause
    if (Number.isFinite(Number(cause?.code)) && cause?.code !== undefined) error.code = Number(cause.code)
  }
  return error
}

const convert = (error, prefix) => failure(normalizeSdkErrorMessage(error, prefix), error)
const sdkIdOf = (record) => firstText(record?.sdkMessage, ['ID', 'id']) || firstText(record?.rawMessage, ['ID', 'id']) || text(record?.messageID)
const instanceOf = (record) => (isPlainObject(record?.sdkMessage) ? record.sdkMessage : isPlainObject(record?.rawMessage) ? record.rawMessage : null)
const normalizedText = (value) => (typeof value === 'string' ? value : '').replace(/\r\n/g, '\n').trim()

// The status a send reply reports, lower-cased ("" when none).
function replyStatus(reply) {
  const body = replyData(reply)
  return text(reply?.status ?? body?.status ?? body?.message?.status ?? reply?.message?.status).toLowerCase()
}

// The message a reply carries: its message, else the reply itself, else `fallback`.
function replyMessage(reply, fallback) {
  const body = replyData(reply)
  if (isPlainObject(body?.message)) return body.message
  if (isPlainObject(body) && (body.ID !== undefined || body.type !== undefined)) return body
  return fallback
}

// Strips the query of an address before it reaches the console: it may carry signed tokens.
function loggableUrl(url) {
  const value = text(url)
  const cut = value.search(/[?#]/)
  return cut < 0 ? value : `${value.slice(0, cut)}?…`
}

function debugGroup(stage, details) {
  if (typeof console.groupCollapsed !== 'function') return
  console.groupCollapsed(`[imService] file-download-debug:${stage}`)
  console.log({ ...details, url: details.url === undefined ? undefined : loggableUrl(details.url) })
  console.groupEnd()
}

// The SDK reads what the client measured off the file it uploads (as it reads a voice
// file's duration): only positive numbers are set.
function withMediaFacts(file, facts) {
  if (!file || typeof file !== 'object') return file
  for (const [key, value] of Object.entries(facts)) if (Number(value) > 0) file[key] = Number(value)
  return file
}

// What a send of each kind needs and says. `input` checks the request and answers the
// creation's payload; it throws the kind's missing-input text.
const SEND_KINDS = {
  text: {
    prefix: '发送消息失败',
    parsed: '消息发送成功但解析失败',
    capability: '当前IM SDK不支持发送文本消息',
    creation: 'createTextMessage',
    check(request) {
      const value = normalizedText(request.text)
      if (!value) throw failure('消息内容不能为空')
      return value
    },
  },
  image: {
    prefix: '发送图片失败',
    parsed: '图片发送成功但解析失败',
    capability: '当前IM SDK不支持发送图片消息',
    creation: 'createImageMessage',
    media: true,
    check: () => null,
    payload: (request) => ({ file: withMediaFacts(request.asset?.file, { width: request.asset?.imageWidth, height: request.asset?.imageHeight }) }),
  },
  video: {
    prefix: '发送视频失败',
    parsed: '视频发送成功但解析失败',
    capability: '当前IM SDK不支持发送视频消息',
    creation: 'createVideoMessage',
    media: true,
    check(request) {
      if (!(request.asset?.file instanceof Blob)) throw failure('视频文件缺失')
    },
    payload: (request) => {
      const { file, durationSeconds, videoWidth, videoHeight } = request.asset
      return { file: withMediaFacts(file, { duration: Number(durationSeconds) * 1000, width: videoWidth, height: videoHeight }) }
    },
  },
  audio: {
    prefix: '发送语音失败',
    parsed: '语音发送成功但解析失败',
    capability: '当前IM SDK不支持发送语音消息',
    creation: 'createAudioMessage',
    media: true,
    check(request) {
      if (!request.asset?.file) throw failure('语音文件缺失')
    },
    payload: (request) => ({ file: request.asset.sdkPayloadFile ?? request.asset.file }),
  },
  file: {
    prefix: '发送文件失败',
    parsed: '文件发送成功但解析失败',
    capability: '当前IM SDK不支持发送文件消息',
    creation: 'createFileMessage',
    media: true,
    check(request) {
      if (!request.asset?.file) throw failure('文件缺失')
    },
    payload: (request) => ({ file: request.asset.file }),
  },
  sticker: {
    prefix: '发送表情失败',
    parsed: '表情发送成功但解析失败',
    capability: '当前IM SDK不支持发送表情消息',
    creation: 'createCustomMessage',
    check(request) {
      if (!text(request.payload?.source)) throw failure('表情消息内容不能为空')
    },
    payload: (request) => stickerElement(request.payload),
  },
  userCard: {
    prefix: '发送名片失败',
    parsed: '名片发送成功但解析失败',
    capability: '当前IM SDK不支持发送名片消息',
    creation: 'createCustomMessage',
    check: () => null,
    payload: (request) => userCardElement(request.payload ?? {}),
  },
  miniProgram: {
    prefix: '发送小程序失败',
    parsed: '小程序发送成功但解析失败',
    capability: '当前IM SDK不支持发送小程序消息',
    creation: 'createCustomMessage',
    check: () => null,
    payload: (request) => miniProgramElement(request.payload ?? {}),
  },
  gift: {
    prefix: '发送礼物失败',
    parsed: '礼物发送成功但解析失败',
    capability: '当前IM SDK不支持发送礼物消息',
    creation: 'createCustomMessage',
    noCloudData: true,
    check(request) {
      if (!text(request.customElemData)) throw failure('礼物消息内容不能为空')
    },
    payload: (request) => ({ data: request.customElemData, description: text(request.summary) || '[礼物]' }),
  },
}

// What the client knows of a media file it sends, laid over the record until the service
// fills the message (local object URLs win, so the bubble does not flicker).
function withLocalMedia(record, kind, asset) {
  if (!record || !asset) return record
  const local = (value) => typeof value === 'string' && value.startsWith('blob:')
  if (kind === 'image') {
    if (local(asset.localImageUrl) || !record.imageUrl) record.imageUrl = asset.localImageUrl || record.imageUrl
    if (local(asset.localImageUrl) || !record.imagePreviewUrl) record.imagePreviewUrl = asset.localImageUrl || record.imagePreviewUrl
    record.imageWidth ||= asset.imageWidth || 0
    record.imageHeight ||= asset.imageHeight || 0
  }
  if (kind === 'file' || kind === 'image' || kind === 'video') {
    record.fileName ||= asset.fileName || ''
    record.fileSize ||= asset.fileSize || 0
  }
  if (kind === 'audio') {
    if (local(asset.localUrl) || !record.soundUrl) record.soundUrl = asset.localUrl || record.soundUrl
    record.soundSecond ||= asset.durationSeconds || 0
  }
  return record
}

function videoMetaOf(asset) {
  return {
    fileName: asset.fileName,
    fileSize: asset.fileSize,
    mimeType: asset.mimeType,
    extension: asset.extension,
    durationSeconds: asset.durationSeconds,
    videoUrl: asset.localVideoUrl,
    videoWidth: asset.videoWidth,
    videoHeight: asset.videoHeight,
    snapshotUrl: asset.snapshotUrl,
    snapshotWidth: asset.snapshotWidth,
    snapshotHeight: asset.snapshotHeight,
  }
}

export const messagingOperations = {
  // ---- shared steps ----

  // Starts the client when needed; throws the start-up texts.
  async startMessagingClient() {
    if (!this.initialized && !(await this.init())) throw failure(IM_INIT_FAILED)
    if (!this.tim) throw failure(IM_NOT_READY)
    return this.tim
  },

  // Starts the client when needed; false instead of throwing.
  async tryStartMessagingClient() {
    try {
      await this.startMessagingClient()
      return true
    } catch {
      return false
    }
  },

  sdkTypes() {
    return this.sdkModule?.TYPES ?? this.sdkModule?.default?.TYPES ?? {}
  },

  // {to, conversationType} of a send; `to` is "" when the conversation names no receiver.
  resolveSendTarget({ conversationID, kind, userID }) {
    const TYPES = this.sdkTypes()
    const id = text(conversationID)
    if (kind === 'group') return { to: id.replace(/^GROUP/i, '').trim(), conversationType: TYPES.CONV_GROUP ?? 'GROUP', isGroup: true }
    return { to: text(userID) || id.replace(/^C2C/, '').trim(), conversationType: TYPES.CONV_C2C ?? 'C2C', isGroup: false }
  },

  normalizeSent(message, kind, asset) {
    if (kind === 'video' && asset && isPlainObject(message)) attachVideoMessageMeta(message, videoMetaOf(asset))
    const record = normalizeMessage(message, { loginUserId: this.loginUserId })
    return withLocalMedia(record, kind, asset)
  },

  async sendOfKind(kind, request = {}) {
    const rules = SEND_KINDS[kind]
    const conversationID = text(request.conversationID)
    if (!conversationID) throw failure('会话ID缺失')
    const checked = rules.check(request)
    const tim = await this.startMessagingClient()
    const target = this.resolveSendTarget({ ...request, conversationID })
    if (!target.to) throw failure(target.isGroup ? '群ID缺失' : '用户ID缺失')
    let creation = rules.creation
    let payload
    if (kind === 'text') {
      const mentions = target.isGroup ? this.mentionList(request) : []
      payload = mentions.length ? { text: checked, atUserList: mentions } : { text: checked }
      if (mentions.length && typeof tim.createTextAtMessage === 'function') creation = 'createTextAtMessage'
    }
    if (typeof tim[rules.creation] !== 'function' || typeof tim.sendMessage !== 'function') throw failure(rules.capability)
    const asset = rules.media ? request.asset : null
    try {
      if (kind !== 'text') payload = rules.payload(request)
      const options = { to: target.to, conversationType: target.conversationType, payload, needReadReceipt: request.needReadReceipt === true }
      if (!rules.noCloudData && text(request.cloudCustomData)) options.cloudCustomData = request.cloudCustomData
      if (rules.media) options.onProgress = noProgress
      const created = tim[creation](options)
      if (!created) throw failure(`${rules.prefix}：${rules.creation} 返回空实例`)
      this.announceCreated(request.onCreated, this.normalizeSent(created, kind, asset))
      const reply = await tim.sendMessage(created)
      if (FAILED_STATUSES.has(replyStatus(reply))) throw failure(`${rules.prefix}：消息发送失败`)
      const record = this.normalizeSent(replyMessage(reply, created), kind, asset)
      if (!record) throw failure(rules.parsed)
      return record
    } catch (error) {
      throw convert(error, rules.prefix)
    }
  },

  // Trimmed, distinct ids, plus the everyone id when `atAll`.
  mentionList({ atUserList, atAll }) {
    const ids = Array.isArray(atUserList) ? atUserList.map(text).filter(Boolean) : []
    if (atAll === true) ids.push(this.sdkTypes().MSG_AT_ALL ?? '@ALL')
    return [...new Set(ids)]
  },

  // The workspace shows the message at once; its own failure must not stop the send.
  announceCreated(onCreated, record) {
    if (typeof onCreated !== 'function' || !record) return
    try {
      onCreated({ ...record, status: 'unSend' })
    } catch (error) {
      console.warn('[imService] onCreated failed', error)
    }
  },

  // ---- sending ----

  sendTextMessage(request) {
    return this.sendOfKind('text', request)
  },
  sendImageMessage(request) {
    return this.sendOfKind('image', request)
  },
  sendVideoMessage(request) {
    return this.sendOfKind('video', request)
  },
  sendAudioMessage(request) {
    return this.sendOfKind('audio', request)
  },
  sendFileMessage(request) {
    return this.sendOfKind('file', request)
  },
  sendStickerMessage(request) {
    return this.sendOfKind('sticker', request)
  },
  sendUserCardMessage(request) {
    return this.sendOfKind('userCard', request)
  },
  sendMiniProgramMessage(request) {
    return this.sendOfKind('miniProgram', request)
  },
  sendGiftMessage(request) {
    return this.sendOfKind('gift', request)
  },

  // Typing state goes to online peers of one-to-one chats only; it never fails loudly.
  async sendTypingStatusMessage({ conversationID, userID, isTyping } = {}) {
    const id = text(conversationID)
    if (!id || /^GROUP/i.test(id)) return
    const to = text(userID) || id.replace(/^C2C/, '').trim()
    if (!to || !(await this.tryStartMessagingClient())) return
    const tim = this.tim
    if (typeof tim.createCustomMessage !== 'function' || typeof tim.sendMessage !== 'function') return
    try {
      const message = tim.createCustomMessage({
        to,
        conversationType: this.sdkTypes().CONV_C2C ?? 'C2C',
        payload: typingStatusElement({ isTyping: isTyping === true }),
      })
      if (message) await tim.sendMessage(message, { onlineUserOnly: true })
    } catch {
      // a lost typing signal is not worth a word
    }
  },

  async resendMessage(record) {
    const instance = instanceOf(record)
    if (!instance) throw failure('当前消息缺少原始实例，暂时无法重发')
    const tim = await this.startMessagingClient()
    if (typeof tim.resendMessage !== 'function') throw failure('当前IM SDK不支持重发消息')
    try {
      const reply = await tim.resendMessage(instance)
      if (FAILED_STATUSES.has(replyStatus(reply))) throw failure('发送失败')
      const resent = normalizeMessage(replyMessage(reply, instance), { loginUserId: this.loginUserId })
      if (!resent) throw failure('重发成功但解析失败')
      return resent
    } catch (error) {
      throw convert(error, '重发消息失败')
    }
  },

  // Ordinary revoke answers null; an administrator's answers the marked message.
  async revokeChatMessage(record, { adminRevoked = false } = {}) {
    const tim = await this.startMessagingClient()
    const instance = instanceOf(record)
    if (!instance) throw failure('当前消息缺少原始实例，暂时无法撤回')
    if (adminRevoked === true) {
      if (typeof tim.modifyMessage !== 'function') throw failure('当前IM SDK不支持管理员撤回')
      const previous = instance.cloudCustomData
      let sent = false
      try {
        instance.cloudCustomData = JSON.stringify({ isRevoke: true, revokeByAdmin: true })
        const reply = await tim.modifyMessage(instance)
        sent = true
        const marked = normalizeMessage(replyMessage(reply, instance), { loginUserId: this.loginUserId })
        if (!marked) throw failure('管理员撤回成功但消息解析失败')
        return marked
      } catch (error) {
        // A refused revoke leaves the message as the service still has it.
        if (!sent) instance.cloudCustomData = previous
        throw convert(error, '管理员撤回失败')
      }
    }
    if (typeof tim.revokeMessage !== 'function') throw failure('当前IM SDK不支持撤回消息')
    try {
      await tim.revokeMessage(instance)
      return null
    } catch (error) {
      throw convert(error, '撤回消息失败')
    }
  },

  async modifyTextMessage(record, newText) {
    const value = normalizedText(newText)
    if (!value) throw failure('消息内容不能为空')
    const tim = await this.startMessagingClient()
    const instance = instanceOf(record)
    if (!instance) throw failure('当前消息缺少原始实例，暂时无法编辑')
    if (typeof tim.modifyMessage !== 'function') throw failure('当前IM SDK不支持编辑消息')
    const previous = { payload: instance.payload, cloudCustomData: instance.cloudCustomData }
    let sent = false
    try {
      const cloud = parseJsonObject(typeof instance.cloudCustomData === 'string' ? instance.cloudCustomData : '') ?? {}
      cloud.messageEdited = { edited: true, editTime: Math.floor(Date.now() / 1000) }
      instance.payload = { ...(isPlainObject(instance.payload) ? instance.payload : {}), text: value }
      instance.cloudCustomData = JSON.stringify(cloud)
      const reply = await tim.modifyMessage(instance)
      sent = true
      const edited = normalizeMessage(replyMessage(reply, instance), { loginUserId: this.loginUserId })
      if (!edited) throw failure('消息编辑成功但解析失败')
      return edited
    } catch (error) {
      if (!sent) Object.assign(instance, previous)
      throw convert(error, '编辑消息失败')
    }
  },

  async deleteChatMessages(records) {
    const instances = (Array.isArray(records) ? records : []).map(instanceOf).filter(Boolean)
    if (!instances.length) throw failure('当前消息缺少原始实例，暂时无法删除')
    const tim = await this.startMessagingClient()
    if (typeof tim.deleteMessage !== 'function') throw failure('当前IM SDK不支持删除消息')
    try {
      await tim.deleteMessage(instances)
    } catch (error) {
      throw convert(error, '删除消息失败')
    }
  },

  async forwardChatMessage(record, target = {}, { needReadReceipt, onCreated } = {}) {
    const conversationID = text(target?.conversationID)
    try {
      if (!conversationID) throw failure('目标会话缺失')
      if (!text(record?.messageID)) throw failure('转发失败：原消息缺少 messageID')
      if (!FORWARDABLE_STATUSES.has(text(record.status).toLowerCase())) throw failure('转发失败：发送失败消息不支持转发')
      if ([ELEMENT_TYPES.groupTip, ELEMENT_TYPES.groupSystemNotice].includes(text(record.type))) throw failure('转发失败：系统提示消息不支持转发')
      const tim = await this.startMessagingClient()
      const instance = instanceOf(record)
      if (!instance) throw failure('当前消息缺少原始实例，暂时无法转发')
      const resolved = this.resolveSendTarget({ ...target, conversationID })
      if (!resolved.to) throw failure(resolved.isGroup ? '目标群ID缺失' : '目标用户ID缺失')
      if (typeof tim.createForwardMessage !== 'function' || typeof tim.sendMessage !== 'function') throw failure('当前IM SDK不支持转发消息')
      const created = tim.createForwardMessage({
        to: resolved.to,
        conversationType: resolved.conversationType,
        payload: instance,
        needReadReceipt: needReadReceipt === true,
      })
      if (!created) throw failure('转发失败：createForwardMessage 返回空实例')
      this.announceCreated(onCreated, normalizeMessage(created, { loginUserId: this.loginUserId }))
      const reply = await tim.sendMessage(created)
      if (FAILED_STATUSES.has(replyStatus(reply))) throw failure('转发失败：消息发送失败')
      const forwarded = normalizeMessage(replyMessage(reply, created), { loginUserId: this.loginUserId })
      if (!forwarded) throw failure('转发成功但解析失败')
      return forwarded
    } catch (error) {
      console.warn('[imService] forward failed', { messageID: record?.messageID, type: record?.type, status: record?.status, target: conversationID }, error)
      throw convert(error, '转发消息失败')
    }
  },

  async downloadMergedChatMessages(record) {
    try {
      const tim = await this.startMessagingClient()
      const instance = instanceOf(record)
      if (!instance) throw failure('当前聊天记录缺少原始实例')
      if (typeof tim.downloadMergerMessage !== 'function') throw failure('当前IM SDK不支持查看合并消息')
      const found = await this.findMessage(sdkIdOf(record))
      const candidates = [...new Set([instance, record.rawMessage, found?.sdkMessage, found?.rawMessage].filter(isPlainObject))]
      const options = { loginUserId: this.loginUserId }
      for (const candidate of candidates) {
        for (const holder of [candidate.payload, mergedSource(candidate), candidate]) {
          const list = isPlainObject(holder) ? MERGED_LIST_KEYS.map((key) => holder[key]).find((value) => Array.isArray(value) && value.length) : null
          if (list) return normalizeMergedMessages(record, list, options)
        }
      }
      const keyed = candidates.find((candidate) => text(candidate.payload?.downloadKey) || text(candidate.downloadKey))
      if (!keyed) throw failure('当前聊天记录未包含完整内容，请刷新会话后重试')
      const message = isPlainObject(keyed.payload)
        ? keyed
        : { ...keyed, payload: { downloadKey: keyed.downloadKey, title: keyed.title, abstractList: keyed.abstractList } }
      const body = replyData(await tim.downloadMergerMessage(message))
      return normalizeMergedMessages(record, listIn(body, ['messageList', 'messageListArray', 'list', 'messages']), options)
    } catch (error) {
      throw convert(error, '加载聊天记录失败')
    }
  },

  async sendFavoriteMessage(favorite, target = {}, { needReadReceipt, onCreated } = {}) {
    const request = { conversationID: target?.conversationID, kind: target?.kind, userID: target?.userID, needReadReceipt, onCreated }
    const media = async (fallbackBaseName, fallbackExtension, missing) => {
      const url = text(favorite?.mediaUrl) || text(favorite?.originMediaUrl)
      if (!url) throw failure(missing)
      return this.downloadUrlAsFile(url, { fileName: text(favorite?.fileName), fallbackBaseName, fallbackExtension })
    }
    switch (Number(favorite?.elemType)) {
      case 1: {
        const value = text(favorite.textContent) || text(favorite.summary)
        if (!value) throw failure('当前收藏暂无可转发文本')
        return this.sendTextMessage({ ...request, text: value })
      }
      case 7: {
        const place = text(favorite.locationDesc) || text(favorite.summary)
        if (!place) throw failure('当前收藏缺少位置描述')
        return this.sendTextMessage({ ...request, text: `[位置] ${place}` })
      }
      case 3: {
        const file = await media('favorite-image', 'jpg', '当前收藏图片不可转发')
        return this.sendImageMessage({ ...request, asset: await prepareImageMessageAsset({ file, sourcePath: '' }) })
      }
      case 5: {
        const file = await media('favorite-video', 'mp4', '当前收藏视频不可转发')
        return this.sendVideoMessage({ ...request, asset: await prepareVideoMessageAsset({ file, sourcePath: '' }) })
      }
      case 4: {
        const file = await media('favorite-audio', 'm4a', '当前收藏语音不可转发')
        return this.sendAudioMessage({ ...request, asset: buildAudioAsset(file, favorite.duration) })
      }
      case 6: {
        const file = await media('favorite-file', 'dat', '当前收藏文件不可转发')
        return this.sendFileMessage({ ...request, asset: prepareFileMessageAsset({ file, sourcePath: '' }) })
      }
      default:
        throw failure('暂不支持转发该收藏类型')
    }
  },

  // ---- translation and speech ----

  async translateText(sourceText, targetLanguage = 'zh') {
    const value = typeof sourceText === 'string' ? sourceText : ''
    if (!value.trim()) throw failure('该消息内容不支持翻译')
    const tim = await this.startMessagingClient()
    if (typeof tim.translateText !== 'function') throw failure(valueAddedFeatureUnavailableMessage('文本翻译'))
    let reply
    try {
      reply = replyData(await tim.translateText({ sourceTextList: [value], sourceLanguage: 'auto', targetLanguage }))
    } catch (error) {
      throw failure(valueAddedErrorMessage(error, '翻译消息', '文本翻译'), error)
    }
    const translated = translationIn(reply, value)
    if (!translated) throw failure('该消息内容不支持翻译')
    return translated
  },

  async convertVoiceToText(record, language = 'zh') {
    const tim = await this.startMessagingClient()
    if (typeof tim.convertVoiceToText !== 'function') throw failure(valueAddedFeatureUnavailableMessage('语音转文字'))
    const found = await this.findMessage(sdkIdOf(record))
    const objects = [record?.sdkMessage, record?.rawMessage, found?.sdkMessage, found?.rawMessage].filter((value) => value && typeof value === 'object')
    const isInstance = (value) => isPlainObject(value) && text(value.ID) !== '' && text(value.type) !== ''
    const candidates = [...new Set([...objects.filter(isInstance), ...objects])]
    let lastError = null
    for (const message of candidates) {
      let reply
      try {
        reply = replyData(await tim.convertVoiceToText({ message, language }))
      } catch (error) {
        lastError = error
        continue
      }
      const recognised = typeof reply === 'string' ? reply.trim() : firstText(reply, ['text', 'result', 'voiceText', 'convertedText'])
      if (recognised) return recognised
      throw failure('该消息不支持语音转文字')
    }
    throw failure(valueAddedErrorMessage(lastError, '语音转文字', '语音转文字'), lastError ?? undefined)
  },

  // ---- files ----

  downloadUrlAsFile(url, options = {}) {
    return fetchUrlAsFile(url, options, this.deps?.fetch ?? globalThis.fetch)
  },

  // {url, fileName, fileSize} of a file message, from the record, its raw message or a
  // fresh lookup; url "" when none of them has one.
  async resolveFileDownloadSource(record) {
    const messageID = sdkIdOf(record)
    debugGroup('start', { messageID })
    let best = { fileName: text(record?.fileName), fileSize: Number(record?.fileSize) || 0 }
    if (text(record?.fileUrl)) {
      const resolved = { url: text(record.fileUrl), fileName: best.fileName || '文件', fileSize: best.fileSize }
      debugGroup('resolved-from-direct', resolved)
      return resolved
    }
    const fromPayload = (payload) => {
      for (const holder of [payload, payload?.file, payload?.fileElem]) {
        if (!isPlainObject(holder)) continue
        const fileName = firstText(holder, ['fileName', 'filename', 'name'])
        const fileSize = Number(holder.fileSize ?? holder.size) || 0
        best = { fileName: best.fileName || fileName, fileSize: best.fileSize || fileSize }
        const url = firstText(holder, ['fileUrl', 'remoteFileUrl', 'path', 'url', 'downloadUrl', 'filePath'])
        if (url) return { url, fileName: fileName || best.fileName || '文件', fileSize: fileSize || best.fileSize }
      }
      return null
    }
    const raw = fromPayload(record?.rawMessage?.payload ?? record?.sdkMessage?.payload)
    if (raw) {
      debugGroup('resolved-from-raw', raw)
      return raw
    }
    const found = messageID ? await this.findMessage(messageID) : null
    if (found) {
      const fresh = text(found.fileUrl)
        ? { url: text(found.fileUrl), fileName: text(found.fileName) || best.fileName || '文件', fileSize: Number(found.fileSize) || best.fileSize }
        : fromPayload(found.rawMessage?.payload)
      if (fresh) {
        debugGroup('resolved-from-findMessage', fresh)
        return fresh
      }
      debugGroup('findMessage-without-url', { messageID })
    }
    const unresolved = { url: '', fileName: best.fileName || '文件', fileSize: best.fileSize }
    debugGroup('unresolved', unresolved)
    return unresolved
  },

  // Downloads a file message and writes it where the user chooses; the path, or null
  // when the dialog was cancelled.
  async saveFileMessage(record) {
    const source = await this.resolveFileDownloadSource(record)
    const file = await this.downloadUrlAsFile(source.url, { fileName: source.fileName, fallbackBaseName: 'file', fallbackExtension: 'dat' })
    return saveFileToDisk(file)
  },

  // ---- conversation settings ----

  async clearHistoryMessage(conversationId) {
    const id = text(conversationId)
    if (!id || !(await this.tryStartMessagingClient()) || typeof this.tim.clearHistoryMessage !== 'function') return
    try {
      await this.tim.clearHistoryMessage(id)
    } catch (error) {
      console.warn('[imService] clearHistoryMessage failed', error)
      throw convert(error, '清空聊天记录失败')
    }
  },

  async setConversationDraft(conversationId, draftText) {
    const id = text(conversationId)
    if (!id || !this.initialized || typeof this.tim?.setConversationDraft !== 'function') return
    try {
      await this.tim.setConversationDraft({ conversationID: id, draftText: typeof draftText === 'string' ? draftText : '' })
    } catch (error) {
      console.warn('[imService] setConversationDraft failed', error)
    }
  },

  async getConversationDraft(conversationId) {
    const id = text(conversationId)
    if (!id || !(await this.tryStartMessagingClient()) || typeof this.tim.getConversationProfile !== 'function') return ''
    try {
      const body = replyData(await this.tim.getConversationProfile(id))
      const conversation = body?.conversation ?? body
      return typeof conversation?.draftText === 'string' ? conversation.draftText : ''
    } catch {
      return ''
    }
  },

  async pinConversation(conversationId, pinned) {
    const fallback = pinned ? '置顶失败' : '取消置顶失败'
    const id = text(conversationId)
    if (!id) throw failure(fallback)
    const tim = await this.startMessagingClient()
    if (typeof tim.pinConversation !== 'function') throw failure(fallback)
    try {
      await tim.pinConversation({ conversationID: id, isPinned: pinned === true })
    } catch (error) {
      throw convert(error, fallback)
    }
  },

  // The one place conversations are muted (message remind type); the groups and the
  // conversation list call it.
  async setConversationMuted({ conversationId, kind, userId } = {}, muted) {
    const id = text(conversationId)
    if (!id) return
    const tim = await this.startMessagingClient()
    if (typeof tim.setMessageRemindType !== 'function') throw failure('当前IM SDK不支持设置会话免打扰')
    const fallback = muted ? '设置免打扰失败' : '取消免打扰失败'
    const isGroup = kind === 'group' || (kind !== 'c2c' && /^GROUP/i.test(id))
    const messageRemindType = muted ? REMIND.muted : REMIND.notify
    try {
      if (isGroup) {
        const groupID = id.replace(/^GROUP/i, '').trim()
        if (!groupID) throw failure(fallback)
        await tim.setMessageRemindType({ groupID, messageRemindType })
      } else {
        const peer = text(userId) || id.replace(/^C2C/, '').trim()
        if (!peer) throw failure(fallback)
        await tim.setMessageRemindType({ userIDList: [peer], messageRemindType })
      }
    } catch (error) {
      throw failure(fallback, error)
    }
  },

  // The messages stay on the service; only the conversation leaves the list. A delete that
  // could not be made fails: the list must not drop a row the service still has.
  async deleteConversation(conversationId) {
    const fallback = '删除会话失败'
    const id = text(conversationId)
    if (!id) throw failure(fallback)
    const tim = await this.startMessagingClient()
    if (typeof tim.deleteConversation !== 'function') throw failure(fallback)
    try {
      await tim.deleteConversation({ conversationIDList: [id], clearHistoryMessage: false })
    } catch (error) {
      throw convert(error, fallback)
    }
  },
}

const TRANSLATION_LIST_KEYS = ['translateTextList', 'translatedTextList', 'translationList', 'translations', 'resultList', 'list']
const TRANSLATION_TEXT_KEYS = ['targetText', 'translation', 'translatedText', 'text']

function translationIn(reply, source) {
  if (typeof reply === 'string') return reply.trim()
  if (!isPlainObject(reply)) return ''
  if (typeof reply[source] === 'string' && reply[source].trim()) return reply[source].trim()
  const list = TRANSLATION_LIST_KEYS.map((key) => reply[key]).find((value) => Array.isArray(value) && value.length)
  if (list) {
    const first = list[0]
    const value = typeof first === 'string' ? first.trim() : firstText(first, TRANSLATION_TEXT_KEYS)
    if (value) return value
  }
  return firstText(reply, TRANSLATION_TEXT_KEYS)
}
