// The message record: one flat shape for every message the SDK hands over, with its
// preview and display texts.
import { isPlatformNotice, isTypingStatusCustomData } from '../payloads/signals.js'
import { isServiceAccount } from '../chatAccounts.js'
import { customMessageDisplay, groupTipText, isHiddenGroupTip } from '../displayTexts.js'
import { cleanPreviewText, decodeText, firstPositive, firstText, firstTextOf, isPlainObject, nullableNumber, storedBool, text } from '../../readers.js'
import { imageChoice, isStandaloneRevoke, mergedSource, messageMarkers, payloadOf, readVideoMessageMeta, senderOf } from './source.js'
import { stableMessageId } from './stableId.js'
import { mediaAddress } from '../../../shared/format/webAddress.js'
import { isolated } from '../../../shared/format/isolate.js'

export const ELEMENT_TYPES = Object.freeze({
  text: 'TIMTextElem',
  image: 'TIMImageElem',
  sound: 'TIMSoundElem',
  video: 'TIMVideoFileElem',
  file: 'TIMFileElem',
  custom: 'TIMCustomElem',
  face: 'TIMFaceElem',
  location: 'TIMLocationElem',
  relay: 'TIMRelayElem',
  groupTip: 'TIMGroupTipElem',
  groupSystemNotice: 'TIMGroupSystemNoticeElem',
})

const E = ELEMENT_TYPES
const SENDING_PREFIX = '发送中…'

export function conversationIdOf(message, source = message) {
  const own = firstTextOf([message, source], ['conversationID', 'conversationId'])
  if (own) return own
  const groupId = firstTextOf([message, source], ['groupID', 'groupId'])
  if (groupId) return `GROUP${groupId}`
  const userId = firstTextOf([message, source], ['userID', 'userId', 'to'])
  return userId ? `C2C${userId}` : ''
}

export const isGroupConversationId = (id) => /^GROUP/i.test(text(id))

// "您撤回了一条消息" and its variants. The administrator wording only in groups, and
// only when the marker was believed (see messageMarkers).
export function revokeNotice({ kind, isSelf, revokedByAdmin, message, source }) {
  if (kind !== 'group') return isSelf ? '您撤回了一条消息' : '对方撤回了一条消息'
  if (revokedByAdmin) return '管理员撤回了一条消息'
  if (isSelf) return '您撤回了一条消息'
  const name = isolated(firstTextOf([message, source], ['friendRemark', 'nameCard', 'nick', 'nickName', 'sender', 'from', 'userID', 'userId']))
  return `${name || '有人'}撤回了一条消息`
}

function locationTitle(payload) {
  const description = decodeText(firstText(payload, ['description', 'desc']))
  const line = description.split(/\r?\n/).find((value) => value.trim())
  return line ? cleanPreviewText(line) : ''
}

// The group tip source: the merged source with its payload and first body entry merged in.
function tipSource(message, source) {
  const tip = { ...source, ...payloadOf(source) }
  const body = Array.isArray(message?.messageBody) ? message.messageBody.find(isPlainObject) : null
  if (body) Object.assign(tip, body, isPlainObject(body.elements) ? body.elements : {}, isPlainObject(body.payload) ? body.payload : {})
  return tip
}

function basePreview(type, payload, source, custom, message) {
  switch (type) {
    case E.text:
      return cleanPreviewText(payload.text) || '[暂无消息]'
    case E.sound:
      return '[语音]'
    case E.image:
      return '[图片]'
    case E.video:
      return '[视频]'
    case E.file:
      return '[文件]'
    case E.location: {
      const title = locationTitle(payload)
      return title ? `[位置] ${title}` : '[位置]'
    }
    case E.face:
      return '[表情]'
    case E.relay:
      return '[聊天记录]'
    case E.custom:
      return custom.excluded ? '' : custom.previewText || '[自定义消息]'
    case E.groupTip:
    case E.groupSystemNotice:
      return groupTipText(tipSource(message, source), message)
    default:
      return cleanPreviewText(firstText(source, ['messageForShow']) || firstText(payload, ['text', 'description', 'extension'])) || '[消息]'
  }
}

const isSending = (status) => ['unsend', 'sending'].includes(text(status).toLowerCase())

function withSendingState(preview, status) {
  if (!isSending(status)) return preview
  return preview ? `${SENDING_PREFIX} ${preview}` : SENDING_PREFIX
}

const LOCAL_WINS = (value) => typeof value === 'string' && value.startsWith('blob:')

// Merges the local video metadata: object URLs of this device beat the SDK's values,
// anything else only fills gaps.
function videoFields(payload, meta) {
  const snapshot = isPlainObject(payload.snapshot) ? payload.snapshot : {}
  const sdk = {
    videoUrl: firstText(payload, ['videoUrl', 'url', 'downloadUrl']),
    videoSecond: firstPositive(payload, ['duration', 'second', 'videoSecond']),
    videoSnapshotUrl:
      firstText(snapshot, ['url', 'downloadUrl', 'imageUrl']) ||
      firstText(payload, ['snapshotUrl', 'snapshotURL', 'coverUrl', 'localSnapshotUrl', 'snapshotPath']),
    videoSnapshotWidth: firstPositive(payload, ['snapshotWidth', 'width']),
    videoSnapshotHeight: firstPositive(payload, ['snapshotHeight', 'height']),
  }
  if (!meta) return sdk
  const local = {
    videoUrl: meta.videoUrl,
    videoSecond: meta.durationSeconds,
    videoSnapshotUrl: meta.snapshotUrl,
    videoSnapshotWidth: meta.snapshotWidth || meta.videoWidth,
    videoSnapshotHeight: meta.snapshotHeight || meta.videoHeight,
  }
  const localFirst = LOCAL_WINS(meta.videoUrl) || LOCAL_WINS(meta.snapshotUrl)
  return Object.fromEntries(Object.keys(sdk).map((key) => [key, localFirst ? local[key] || sdk[key] : sdk[key] || local[key]]))
}

function stickerFields(sticker) {
  return {
    stickerSource: sticker?.source ?? '',
    stickerLocalKey: sticker?.localKey ?? '',
    stickerPackId: sticker?.packId ?? '',
    stickerAssetId: sticker?.assetId ?? '',
    stickerUrl: sticker?.url ?? '',
    stickerHash: sticker?.hash ?? '',
  }
}

function customDataOf(payload, message) {
  for (const value of [payload.data, payload.extension, payload.text, message?.data]) {
    const decoded = decodeText(value).trim()
    if (decoded) return decoded
  }
  return ''
}

/**
 * The message record of any SDK message shape, or null when the message is to stay
 * out of the lists (no conversation, typing state and silently deleted messages
 * unless asked for, excluded call signals, creation tips).
 *
 * options: loginUserId (the signed-in chat user), includeTypingStatus,
 * includeSilentDeleted, now (clock for messages without a time), inRecord (a message
 * inside a merged record: its sender wrote all of it, so nothing in it is the service's).
 */
export function normalizeMessage(message, options = {}) {
  if (!isPlainObject(message)) return null
  const { loginUserId = '', includeTypingStatus = false, includeSilentDeleted = false, now = Date.now, inRecord = false } = options
  const source = mergedSource(message)
  const conversationID = conversationIdOf(message, source)
  if (!conversationID) return null
  const kind = isGroupConversationId(conversationID) ? 'group' : 'c2c'
  const me = text(loginUserId)
  const from = senderOf(message, source)
  const isSelf = message.isSelf === true || text(message.isSelf) === 'true' || text(message.flow) === 'out' || (me !== '' && from === me)
  const payload = payloadOf(source)
  const standaloneRevoke = isStandaloneRevoke(message, source)
  const type = text(source.type) || text(message.type) || text(message.elemType)
  const markers = messageMarkers(message, source, { inRecord })
  const isRevoked = markers.isRevoked || standaloneRevoke
  if (markers.isSilentDeleted && !includeSilentDeleted) return null

  const customData = customDataOf(payload, message)
  const isTypingStatus = type === E.custom && isTypingStatusCustomData(customData)
  if (isTypingStatus && !includeTypingStatus) return null

  const custom =
    type === E.custom
      ? customMessageDisplay({
          payload,
          cloudCustomData: markers.cloudText,
          messageForShow: firstText(source, ['messageForShow']),
          from,
          loginUserId: me,
          message,
          source,
          serviceWritten: inRecord ? false : undefined,
        })
      : null
  if (custom?.excluded && !isRevoked) return null

  const status = text(message.status) || 'success'
  const notice = isRevoked ? revokeNotice({ kind, isSelf, revokedByAdmin: markers.revokedByAdmin, message, source }) : ''
  const preview = withSendingState(isRevoked ? notice : basePreview(type, payload, source, custom ?? {}, message), status)

  let messageText
  if (isRevoked) messageText = preview
  else if (type === E.text) messageText = decodeText(payload.text).replace(/\r\n/g, '\n').trim() || preview
  else if (type === E.location) messageText = locationTitle(payload) ? `[位置] ${locationTitle(payload)}` : preview
  else if (type === E.relay) messageText = firstText(payload, ['title', 'messageTitle']) || preview
  else if (type === E.custom) messageText = custom.text || preview
  else messageText = preview

  const isTip = type === E.groupTip || type === E.groupSystemNotice
  if (isTip && !isRevoked && isHiddenGroupTip(preview, messageText)) return null

  // A tip that could only name its operator by chat id: the view resolves the name.
  const operatorId = isTip && !isRevoked ? firstText(tipSource(message, source), ['operatorID', 'opUserID']) : ''
  const tipOperatorId = operatorId && (messageText.startsWith(isolated(operatorId)) || messageText.startsWith(operatorId)) ? operatorId : ''

  const videoMeta = readVideoMessageMeta(markers.localText)
  const time = firstPositive(message, ['time']) || firstPositive(source, ['time'])
  const receiptInfo = isPlainObject(source.readReceiptInfo) ? source.readReceiptInfo : {}

  return withMediaAddresses({
    messageID: stableMessageId(message, source, { conversationId: conversationID, type, customData }),
    conversationID,
    kind,
    isSelf,
    from,
    to: firstTextOf([message, source], ['to']),
    userID:
      kind === 'c2c'
        ? firstText(message, ['userID', 'userId']) || (isSelf ? firstTextOf([message, source], ['to']) : from)
        : firstText(message, ['userID', 'userId']),
    groupID: firstTextOf([message, source], ['groupID', 'groupId']),
    type,
    flow: isSelf ? 'out' : 'in',
    status,
    timestampMs: time ? time * 1000 : now(),
    sequence: firstPositive(source, ['sequence', 'seq', 'lastSequence']),
    previewText: preview,
    text: messageText,
    tipOperatorId,
    customData,
    localCustomData: markers.localText,
    cloudCustomData: markers.cloudText,
    translatedText: text(markers.local?.translatedText),
    avatar: firstTextOf([message, source], ['avatar']),
    nick: firstTextOf([message, source], ['nick']),
    nameCard: firstTextOf([message, source], ['nameCard']),
    ...imageChoice(payload),
    fileName: firstText(payload, ['fileName', 'filename', 'name']) || videoMeta?.fileName || '',
    fileUrl: firstText(payload, ['fileUrl', 'remoteFileUrl', 'path', 'url', 'downloadUrl']),
    fileSize: firstPositive(payload, ['fileSize', 'size']) || videoMeta?.fileSize || 0,
    soundUrl: firstText(payload, ['url', 'downloadUrl', 'soundUrl']),
    soundSecond: firstPositive(payload, ['second', 'duration', 'soundSecond']),
    ...videoFields(payload, videoMeta),
    locationDescription: firstText(payload, ['description', 'desc']),
    locationLatitude: nullableNumber(payload, ['latitude', 'lat']),
    locationLongitude: nullableNumber(payload, ['longitude', 'lng', 'lon']),
    relayAbstractList: [payload.abstractList, payload.messageAbstractList].find(Array.isArray)?.map(text).filter(Boolean) ?? [],
    ...stickerFields(custom?.sticker),
    userCard: custom?.userCard ?? null,
    miniProgram: custom?.miniProgram ?? null,
    needReadReceipt: storedBool(message.needReadReceipt) || storedBool(source.needReadReceipt),
    isPeerRead: message.isPeerRead === true || source.isPeerRead === true || receiptInfo.isPeerRead === true,
    isEdited: markers.isEdited,
    isRevoked,
    isSilentDeleted: markers.isSilentDeleted,
    // Beyond the SDK's fields: what the lists and bubbles need to stay safe.
    isTypingStatus,
    fromServiceAccount: !inRecord && isServiceAccount(from),
    // Sent or vouched for (a paid gift's card the user delivered) by a service account.
    isServiceWritten: markers.serverWritten,
    isPlatformNotice: !inRecord && isPlatformNotice({ from }),
    // Shown inside its merged record only: never one of the conversation's messages.
    inRecord,
    sdkMessage: message,
    rawMessage: source,
  })
}

const MEDIA_FIELDS = ['imageUrl', 'imagePreviewUrl', 'fileUrl', 'soundUrl', 'videoUrl', 'videoSnapshotUrl', 'stickerUrl', 'avatar']
// Addresses from the service or a peer reach a src only as web addresses.
function withMediaAddresses(record) {
  for (const field of MEDIA_FIELDS) record[field] = mediaAddress(record[field])
  return record
}

export function normalizeMessages(list, options) {
  return (Array.isArray(list) ? list : []).map((message) => normalizeMessage(message, options)).filter(Boolean)
}

// The SDK's message instances can turn themselves into the server format; plain
// server bodies cannot.
export const SERVER_FORMAT_METHOD = 'toServerFormat'

// The embedded messages of a merged record (a forwarded chat history).
export function normalizeMergedMessages(relayRecord, embedded, options = {}) {
  const record = isPlainObject(relayRecord) ? relayRecord : {}
  const conversationID = text(record.conversationID)
  const isGroup = record.kind === 'group' || isGroupConversationId(conversationID)
  const owner = isGroup ? text(record.groupID) : firstText(record, ['userID', 'to', 'from'])
  return (Array.isArray(embedded) ? embedded : [])
    .filter(isPlainObject)
    .map((entry) => {
      const filled = Object.assign(Object.create(Object.getPrototypeOf(entry)), entry)
      if (!firstText(filled, ['conversationID', 'conversationId']) && conversationID) filled.conversationID = conversationID
      if (isGroup && !firstText(filled, ['groupID', 'groupId']) && owner) filled.groupID = owner
      if (!isGroup && !firstText(filled, ['userID', 'userId']) && owner) filled.userID = owner
      const normalized = normalizeMessage(filled, { ...options, inRecord: true })
      if (normalized) normalized.sdkMessage = typeof entry[SERVER_FORMAT_METHOD] === 'function' ? entry : null
      return normalized
    })
    .filter(Boolean)
}
