// Reading the SDK's message shapes: the merged source of a message, its markers, the
// image variants and the local video metadata kept while a video is sent.
import { isServiceAccount } from '../chatAccounts.js'
import { decodeText, firstPositive, firstText, firstTextOf, isPlainObject, parseJsonObject, storedBool, text } from '../../readers.js'
import { mediaAddress } from '../../../shared/format/webAddress.js'

const objectOr = (value) => (isPlainObject(value) ? value : {})

// One flat object of a message in any shape: fresh SDK messages, snapshots, and
// server bodies with `elements` or `messageBody`. Later layers overwrite earlier ones.
export function mergedSource(message) {
  const own = objectOr(message)
  const source = { ...own }
  const { elements } = own
  if (isPlainObject(elements)) Object.assign(source, elements)
  if (Array.isArray(elements)) {
    const first = elements.find(isPlainObject)
    if (first) {
      Object.assign(source, first)
      source.payload = { ...objectOr(first.content), ...objectOr(first.payload), ...objectOr(own.payload) }
    }
    return source
  }
  const body = Array.isArray(own.messageBody) ? own.messageBody.find(isPlainObject) : null
  if (body) {
    Object.assign(source, body)
    if (isPlainObject(body.elements)) Object.assign(source, body.elements)
    source.payload = { ...objectOr(body.payload), ...objectOr(own.payload) }
    return source
  }
  if (own.payload !== undefined) source.payload = own.payload
  return source
}

export const payloadOf = (source) => objectOr(source?.payload)

export const senderOf = (message, source) => firstTextOf([message, source], ['from', 'fromAccount', 'sender'])

// ---- markers ----

const SILENT_DELETE_FRAGMENTS = ['"tovelsilentdelete":true', '"tovelaction":"tovel_silent_delete"']
const ADMIN_ROLES = new Set(['owner', 'admin'])

const silentDeleteMarked = (data) => Boolean(data) && (storedBool(data.tovelSilentDelete) || text(data.tovelAction).toLowerCase() === 'tovel_silent_delete')

// What the cloud and local custom data say about a message. The cloud data is written
// by whoever sent or last changed the message, so the server's markers count only
// when the service reports a service account (or, for an admin revoke, a group
// owner or admin) as that writer: `modifier` / `modifierRole` on the message.
// `inRecord`: a message inside a merged record, whose every field its sender wrote.
export function messageMarkers(message, source, { inRecord = false } = {}) {
  const cloudText = decodeText(message?.cloudCustomData ?? source?.cloudCustomData).trim()
  const localText = decodeText(message?.localCustomData ?? source?.localCustomData).trim()
  const cloud = parseJsonObject(cloudText)
  const local = parseJsonObject(localText)
  const sender = senderOf(message, source)
  const modifier = firstTextOf([message, source], ['modifier'])
  const serverWritten = !inRecord && (isServiceAccount(sender) || isServiceAccount(modifier))
  const byGroupAdmin = !inRecord && ADMIN_ROLES.has(firstTextOf([message, source], ['modifierRole']).toLowerCase())

  const edited = cloud?.messageEdited
  const isEdited = edited === true || (isPlainObject(edited) && edited.edited === true)
  const flag = (key) => [message, source].some((object) => Number(object?.[key]) === 8)
  const isRevoked =
    message?.isRevoked === true ||
    source?.isRevoked === true ||
    storedBool(cloud?.isRevoke) ||
    [message, source].some((object) => Number(object?.isPlaceMessage) === 2) ||
    flag('msgFlagBits') ||
    flag('lastMessageFlag')
  const revokedByAdmin = storedBool(cloud?.revokeByAdmin) && (serverWritten || byGroupAdmin)
  const cloudSilent = silentDeleteMarked(cloud) || SILENT_DELETE_FRAGMENTS.some((fragment) => cloudText.toLowerCase().includes(fragment))
  // Local data is this device's own; it is read as JSON only, since it may hold
  // translations of a peer's text.
  const isSilentDeleted = (serverWritten && cloudSilent) || silentDeleteMarked(local)
  return { cloudText, localText, cloud, local, serverWritten, isEdited, isRevoked, revokedByAdmin, isSilentDeleted }
}

// A revoke event on its own: no element, but a revoker and a sequence.
export function isStandaloneRevoke(message, source) {
  if (text(source.type) || text(message.elemType) || (isPlainObject(source.payload) && Object.keys(source.payload).length)) return false
  const revoker = firstText(source, ['revoker', 'revokerAccount', 'revokerUserID'])
  const hasRevokeKey = ['revoker', 'revokerInfo', 'revokeReason'].some((key) => Object.hasOwn(source, key))
  return Boolean(revoker) && hasRevokeKey && firstPositive(source, ['sequence', 'seq', 'lastSequence']) > 0
}

// ---- images ----

const IMAGE_URL_KEYS = ['localUrl', 'url', 'imageUrl', 'downloadUrl']

export function imageChoice(payload) {
  const variants = (Array.isArray(payload.imageInfoArray) ? payload.imageInfoArray : []).filter(isPlainObject)
  const byType = (type) => variants.find((variant) => Number(variant.type) === type)
  // A variant whose address could not be shown gives way to the next one.
  const urlOf = (types) => types.map((type) => mediaAddress(firstText(byType(type), IMAGE_URL_KEYS))).find(Boolean) ?? ''
  const withOriginal = variants.some((variant) => Number(variant.type) === 0)
  const large = byType(4) ? 4 : 3
  const bubbleTypes = withOriginal ? [2, 0, 1] : [large, 1, 2]
  const previewTypes = withOriginal ? [0, 2, 1] : [1, large, 2]
  const sizeTypes = withOriginal ? [2, 0, 1] : [4, 3, 1, 2]
  const fallback = firstTextOf([payload.originalImageInfo, payload], IMAGE_URL_KEYS)
  const size = (keys) => {
    const sources = [...sizeTypes.map(byType), payload.originalImageInfo, payload]
    return sources.map((source) => firstPositive(source, keys)).find((value) => value > 0) ?? 0
  }
  return {
    imageUrl: urlOf(bubbleTypes) || fallback,
    imagePreviewUrl: urlOf(previewTypes) || fallback,
    imageWidth: size(['width', 'imageWidth']),
    imageHeight: size(['height', 'imageHeight']),
  }
}

// ---- local video metadata ----

export const VIDEO_META_KEY = 'zqVideoMessageMeta'

// The local metadata of a video being sent, from the local custom data; null when it
// says nothing useful.
export function readVideoMessageMeta(localCustomData) {
  const meta = parseJsonObject(decodeText(localCustomData))?.[VIDEO_META_KEY]
  if (!isPlainObject(meta)) return null
  const read = {
    fileName: firstText(meta, ['fileName', 'name']),
    fileSize: firstPositive(meta, ['fileSize', 'size']),
    durationSeconds: firstPositive(meta, ['durationSeconds', 'duration', 'second', 'videoSecond']),
    videoUrl: firstText(meta, ['videoUrl', 'localVideoUrl', 'url']),
    snapshotUrl: firstText(meta, ['snapshotUrl', 'localSnapshotUrl', 'coverUrl']),
    mimeType: firstText(meta, ['mimeType', 'type']),
    extension: firstText(meta, ['extension', 'ext']),
    videoWidth: firstPositive(meta, ['videoWidth', 'width']),
    videoHeight: firstPositive(meta, ['videoHeight', 'height']),
    snapshotWidth: firstPositive(meta, ['snapshotWidth']),
    snapshotHeight: firstPositive(meta, ['snapshotHeight']),
  }
  const useful = read.fileName || read.videoUrl || read.snapshotUrl || read.durationSeconds || read.fileSize
  return useful ? read : null
}

// Remembers what the client knows of a video it sends: into the SDK message's local
// custom data, and into every field its payload lacks.
export function attachVideoMessageMeta(sdkMessage, meta) {
  if (!isPlainObject(sdkMessage) || !isPlainObject(meta)) return sdkMessage
  const local = parseJsonObject(decodeText(sdkMessage.localCustomData)) ?? {}
  local[VIDEO_META_KEY] = {
    fileName: meta.fileName ?? '',
    fileSize: meta.fileSize ?? 0,
    mimeType: meta.mimeType ?? '',
    extension: meta.extension ?? '',
    durationSeconds: meta.durationSeconds ?? 0,
    videoUrl: meta.videoUrl ?? '',
    videoWidth: meta.videoWidth ?? 0,
    videoHeight: meta.videoHeight ?? 0,
    snapshotUrl: meta.snapshotUrl ?? '',
    snapshotWidth: meta.snapshotWidth ?? 0,
    snapshotHeight: meta.snapshotHeight ?? 0,
  }
  sdkMessage.localCustomData = JSON.stringify(local)
  const payload = isPlainObject(sdkMessage.payload) ? sdkMessage.payload : (sdkMessage.payload = {})
  const fill = (key, value) => {
    const current = payload[key]
    if ((current === undefined || current === null || current === '' || current === 0) && value) payload[key] = value
  }
  const m = local[VIDEO_META_KEY]
  for (const key of ['fileName', 'name']) fill(key, m.fileName)
  for (const key of ['fileSize', 'size']) fill(key, m.fileSize)
  for (const key of ['videoUrl', 'url']) fill(key, m.videoUrl)
  for (const key of ['duration', 'videoSecond']) fill(key, m.durationSeconds)
  for (const key of ['snapshotUrl', 'localSnapshotUrl', 'snapshotPath']) fill(key, m.snapshotUrl)
  fill('snapshotWidth', m.snapshotWidth)
  fill('snapshotHeight', m.snapshotHeight)
  fill('width', m.snapshotWidth)
  fill('height', m.snapshotHeight)
  fill('type', m.extension || 'mp4')
  if (!isPlainObject(payload.snapshot)) payload.snapshot = { url: m.snapshotUrl, width: m.snapshotWidth, height: m.snapshotHeight }
  if (!text(sdkMessage.type)) sdkMessage.type = 'TIMVideoFileElem'
  return sdkMessage
}
