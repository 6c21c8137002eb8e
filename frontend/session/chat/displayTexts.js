// Texts of messages that have none of their own: custom messages, call records and
// group tips, and which of them stay out of the history altogether.
//
// Peers can put anything into a custom element, so the cards, wallet notes and group
// notices that only the server writes are read as such only when a service account
// sent them; from anybody else they fall through to the ordinary rules (summary text).
import { formatCents } from '../../shared/format/money.js'
import { isServiceAccount } from './chatAccounts.js'
import { cleanPreviewText, decodeText, firstText, isPlainObject, parseJsonObject, strictInt, text } from '../readers.js'
import { businessCardSummary, shownBusinessCard, shownGroupNotice } from './payloads/businessCards.js'
import { parseTovelMiniProgramData, parseTovelStickerData, parseTovelUserCardData } from './payloads/clientCards.js'
import { WALLET_TYPES, readWalletPayload, transferAmountCents } from './payloads/wallet.js'
import { isolated } from '../../shared/format/isolate.js'

export const CUSTOM_MESSAGE_FALLBACK = '[自定义消息]'
export const GROUP_CREATED_TEXT = '群聊创建成功！'

const display = (value, extra = {}) => ({ previewText: value, text: value, excluded: false, sticker: null, userCard: null, miniProgram: null, ...extra })
const excludedDisplay = () => display('', { excluded: true })

const asObject = (value) => (isPlainObject(value) ? value : parseJsonObject(typeof value === 'string' ? value : null))
const businessIdOf = (source) => text(source?.businessID ?? source?.businessId)

// ---- calls ----

const callText = (kind) => (kind === 2 ? '[视频通话]' : kind === 1 ? '[语音通话]' : '[通话]')

// The summary of an old-style call record: null when the data is no call record, ""
// when the record is to stay hidden.
export function legacyCallSummary(data, { message = {}, source = {} } = {}) {
  const outer = asObject(decodeText(data))
  if (!outer) return null
  if (businessIdOf(outer) === '1') {
    const inner = asObject(outer.data) ?? {}
    const mediaKey = ['mediaType', 'callMediaType', 'callType', 'type']
    const media = [inner, outer].map((object) => mediaKey.map((key) => strictInt(object[key])).find((value) => value !== null)).find((value) => value != null)
    return callText(media)
  }
  const inner = asObject(outer.data)
  if (!inner || !['av_call', 'rtc_call'].includes(businessIdOf(inner))) return null
  const excludedEverywhere = (object) => object?.isExcludedFromLastMessage === true && object?.isExcludedFromUnreadCount === true
  if (excludedEverywhere(message) || excludedEverywhere(source)) return ''
  const action = strictInt(outer.actionType) ?? strictInt(inner.actionType) ?? 0
  const groupId = text(outer.groupID ?? outer.groupId ?? inner.groupID ?? inner.groupId)
  const callEnd = inner.call_end ?? outer.call_end
  const shown = groupId ? action === 1 && callEnd === undefined : (action === 1 && (strictInt(callEnd) ?? 0) > 0) || [2, 4, 5].includes(action)
  if (!shown) return ''
  let kind = strictInt(inner.call_type) ?? 0
  if (kind === 0) {
    const cmd = text(asObject(inner.data)?.cmd)
    kind = cmd === 'audioCall' || cmd === 'switchToAudio' ? 1 : cmd === 'videoCall' ? 2 : 0
  }
  return callText(kind)
}

const CALL_SIGNAL_WORDS = [
  'tsignaling',
  'inviteid',
  'actiontype',
  'av_call',
  'rtc_call',
  'call_end',
  'line_busy',
  'audiocall',
  'videocall',
  'switchtoaudio',
  'hangup',
]
const CALL_SIGNAL_FRAGMENTS = ['"businessid":1', '"businessid":"1"']

// A quoted message's summary is a peer's free text: it must not make a reply vanish.
function cloudWithoutReply(cloudCustomData) {
  const cloud = parseJsonObject(decodeText(cloudCustomData))
  if (!cloud) return decodeText(cloudCustomData)
  const rest = { ...cloud }
  delete rest.messageReply
  return JSON.stringify(rest)
}

function isCallSignal(data, cloudCustomData) {
  const haystack = `${data}\n${cloudWithoutReply(cloudCustomData)}`.toLowerCase()
  return CALL_SIGNAL_WORDS.some((word) => haystack.includes(word)) || CALL_SIGNAL_FRAGMENTS.some((fragment) => haystack.includes(fragment))
}

// ---- wallet ----

// The wallet line of a red packet, transfer or wallet tip, or null.
export function walletText(payload, loginUserId) {
  const wallet = readWalletPayload(payload)
  if (!wallet) return null
  const { type, fields } = wallet
  if (type === WALLET_TYPES.redPacket) {
    const greeting = text(fields.greeting)
    return greeting ? `[红包] ${greeting}` : '[红包]'
  }
  if (type === WALLET_TYPES.transfer) {
    const remark = text(fields.remark)
    const amount = `[转账] ${formatCents(transferAmountCents(fields))} 金豆`
    return remark ? `${amount} · ${remark}` : amount
  }
  const owner = text(fields.ownerNickname) || '好友'
  const actor = text(fields.actorNickname) || '好友'
  const me = text(loginUserId)
  const isOwner = me !== '' && text(fields.ownerImUserId) === me
  const isActor = me !== '' && text(fields.actorImUserId) === me
  switch (text(fields.tipKind)) {
    case 'red_packet_claimed':
      if (isOwner) return `${actor} 领取了你的红包`
      if (isActor) return `你领取了${owner}的红包`
      return `${actor} 领取了${owner}的红包`
    case 'transfer_accepted':
      return isActor ? '你已收款' : `${actor} 已收款`
    case 'transfer_rejected':
      return isActor ? '你已退回' : `${actor} 已退回`
    default:
      return '钱包消息'
  }
}

// ---- loose payloads of other clients ----

const STICKER_WORD = /sticker|emoji|emoticon/i
const NICK_KEYS = ['nickname', 'nickName', 'nick']
const USER_ID_KEYS = ['userId', 'userID', 'uid']

function looseJsonText(json) {
  const scopes = [json, asObject(json.data)].filter(Boolean)
  const first = (keys) => scopes.map((scope) => firstText(scope, keys)).find(Boolean) ?? ''
  const type = text(json.type).toLowerCase()
  if (type === 'zq_card') {
    const name = first([...NICK_KEYS, 'name', ...USER_ID_KEYS])
    return name ? `[名片] ${name}` : '[名片]'
  }
  if (type === 'zq_mini_program') {
    const title = first(['title', 'name'])
    return title ? `[小程序] · ${title}` : '[小程序]'
  }
  if (type === 'zq_sticker') return '[表情]'
  const person = first([...NICK_KEYS, ...USER_ID_KEYS])
  if (person) return `[名片] ${person}`
  const title = first(['title', 'name'])
  if (title && first(['appid', 'appId', 'miniProgramId'])) return `[小程序] · ${title}`
  if ([businessIdOf(json), text(json.type)].some((value) => value && STICKER_WORD.test(value))) return '[表情]'
  return null
}

function groupCreateText(json) {
  if (businessIdOf(json) !== 'group_create') return null
  const operator = firstText(json, ['opUser', 'operator', 'nickName', 'nick', 'name'])
  const content = firstText(json, ['content', 'text', 'description'])
  return cleanPreviewText(`${operator}${content}`) || GROUP_CREATED_TEXT
}

const CREATED_OR_DISMISSED = /(群聊|群组|社群).*(创建|解散)/s
const CREATED_OR_DISMISSED_PHRASES = ['创建群组', '创建社群', '解散群聊', '解散群组', '解散社群']

const isCreatedOrDismissedText = (value) => CREATED_OR_DISMISSED.test(value) || CREATED_OR_DISMISSED_PHRASES.some((phrase) => value.includes(phrase))

// ---- custom messages ----

// {previewText, text, excluded, sticker, userCard, miniProgram} of a custom element.
// `from` is the sender as the chat service reports it; `loginUserId` the signed-in user.
export function customMessageDisplay({
  payload = {},
  cloudCustomData = '',
  messageForShow = '',
  from = '',
  loginUserId = '',
  message = {},
  source = {},
  serviceWritten,
} = {}) {
  const data = decodeText(payload.data).trim()
  const description = cleanPreviewText(payload.description)
  const extension = cleanPreviewText(payload.extension)

  const call = legacyCallSummary(data, { message, source })
  if (call !== null) return call ? display(call) : excludedDisplay()
  if (isCallSignal(data, cloudCustomData)) return excludedDisplay()

  // The service writes its payloads itself or vouches for a user's (a paid gift's card) as its
  // modifier; `serviceWritten` false overrules both (a merged record's messages are its sender's).
  const trusted = serviceWritten !== false && (isServiceAccount(from) || isServiceAccount(firstText(message, ['modifier']) || firstText(source, ['modifier'])))
  const notice = shownGroupNotice(data, trusted)
  if (notice) return display(notice.text)
  const card = shownBusinessCard(data, trusted)
  if (card) return display(businessCardSummary(card))

  const userCard = parseTovelUserCardData(data)
  if (userCard) {
    const name = userCard.nickname || userCard.userId
    return display(name ? `[名片] ${name}` : '[名片]', { userCard })
  }
  const miniProgram = parseTovelMiniProgramData(data)
  if (miniProgram) return display(miniProgram.title ? `[小程序] · ${miniProgram.title}` : '[小程序]', { miniProgram })
  const wallet = trusted ? walletText(data, loginUserId) : null
  if (wallet) return display(wallet)
  const sticker = parseTovelStickerData(data)
  if (sticker) return display('[表情]', { sticker })

  if (data === 'group_create') return display(GROUP_CREATED_TEXT)
  const json = parseJsonObject(data)
  const created = json && groupCreateText(json)
  if (created) return display(created)
  const loose = json && looseJsonText(json)
  if (loose) return display(loose)
  if (STICKER_WORD.test(data)) return display('[表情]')

  const named = [cleanPreviewText(messageForShow), description, extension].find((value) => value && isCreatedOrDismissedText(value))
  if (named) return display(named)
  if (description) return display(description)
  if (extension) return display(extension)
  const cleaned = cleanPreviewText(data)
  return display(cleaned && !cleaned.startsWith('{') && !cleaned.startsWith('[') ? cleaned : CUSTOM_MESSAGE_FALLBACK)
}

// ---- group tips ----

export const GROUP_TIP_TYPES = Object.freeze({
  join: 1,
  quit: 2,
  kick: 3,
  setAdmin: 4,
  cancelAdmin: 5,
  groupProfile: 6,
  memberProfile: 7,
  ban: 10,
  unban: 11,
  invite: 101,
})

const T = GROUP_TIP_TYPES

export function groupTipOperationType(tip) {
  const raw = ['operationType', 'opType', 'tipsType', 'groupTipsType']
    .map((key) => tip?.[key])
    .find((value) => value !== undefined && value !== null && value !== '')
  if (raw === undefined) return -1
  const number = strictInt(raw)
  if (number !== null) return number
  const word = text(raw).toUpperCase()
  const has = (...parts) => parts.some((part) => word.includes(part))
  if (has('INVITE')) return T.invite
  if (has('JOIN', 'ENTER')) return T.join
  if (has('QUIT', 'LEAVE', 'EXIT')) return T.quit
  if (has('KICK')) return T.kick
  if (has('SET') && has('ADMIN')) return T.setAdmin
  if (has('CANCEL', 'REVOKE', 'REMOVE') && has('ADMIN')) return T.cancelAdmin
  const changed = has('INFO', 'PROFILE', 'MODIFY', 'UPDATED')
  if (has('GROUP') && changed) return T.groupProfile
  if (has('MEMBER') && changed) return T.memberProfile
  if (has('UNBAN')) return T.unban
  if (has('BAN')) return T.ban
  return -1
}

const PERSON_KEYS = ['friendRemark', 'remark', 'nickName', 'nick', 'userID', 'userId', 'operatorID']
const MEMBER_NAME_KEYS = ['friendRemark', 'nameCard', 'nick', 'nickName', 'userID', 'userId']
const SOMEBODY = '有人'

function operatorName(tip, message) {
  const records = [tip.operatorProfile, tip.operatorInfo, tip.opMember, message?.opMember, message?.operatorProfile, message?.operatorInfo]
  for (const record of records) {
    const name = firstText(record, PERSON_KEYS)
    if (name) return isolated(name)
  }
  return isolated(firstText(tip, ['operatorID', 'opUser', 'opUserID'])) || SOMEBODY
}

const listOf = (source, keys) => keys.map((key) => source?.[key]).find(Array.isArray) ?? []
const memberName = (entry) => isolated(typeof entry === 'string' ? entry.trim() : firstText(entry, MEMBER_NAME_KEYS))
const memberIdOf = (entry) => (typeof entry === 'string' ? entry.trim() : firstText(entry, ['userID', 'userId']))

function memberNames(tip) {
  const names = listOf(tip, ['memberInfoList', 'memberList', 'msgMemberInfo', 'userList']).map(memberName).filter(Boolean)
  if (names.length) return names.join('、')
  const ids = listOf(tip, ['userIDList', 'userIdList']).map(memberName).filter(Boolean)
  return ids.length ? ids.join('、') : SOMEBODY
}

function memberMuteText(tip) {
  const members = listOf(tip, ['memberInfoList', 'memberList', 'userList', 'msgMemberInfo'])
  const hasMute = (entry) => entry.muteTime !== undefined || entry.shutupTime !== undefined
  const changeLists = ['memberChangeInfoList', 'memberChangeList', 'memberExtraInfoList'].flatMap((key) => (Array.isArray(tip[key]) ? tip[key] : []))
  // Member entries double as change entries when they carry the mute time themselves.
  const memberEntries = ['msgMemberInfo', 'memberInfoList', 'memberList'].flatMap((key) => (Array.isArray(tip[key]) ? tip[key] : []))
  const changes = [...new Set([...changeLists, ...memberEntries.filter((entry) => isPlainObject(entry) && hasMute(entry))])].filter(isPlainObject)
  if (isPlainObject(tip.memberExtraInfo)) changes.push(tip.memberExtraInfo)
  const muteOf = (change) => strictInt(change.muteTime ?? change.shutupTime) ?? 0
  const lines = []
  for (const member of members) {
    const id = memberIdOf(member)
    let change = changes.find((entry) => id && memberIdOf(entry) === id)
    if (!change && members.length === 1 && changes.length === 1) change = changes[0]
    if (!change) continue
    lines.push(`${memberName(member) || isolated(id)} ${muteOf(change) !== 0 ? '被禁言' : '被解除禁言'}`)
  }
  return lines.join('、')
}

const CHANGE_LABELS_BY_NUMBER = ['自定义字段', '群头像', '群简介', '群名称', '群公告', '群主', '全员禁言状态', '消息接收方式', '加群方式']
const MUTE_ALL_LABEL = '全员禁言状态'

function changeLabel(type) {
  const number = strictInt(type)
  if (number !== null) return CHANGE_LABELS_BY_NUMBER[number] ?? ''
  const name = text(type).toUpperCase()
  if (name.includes('FACE_URL')) return '群头像'
  if (name.includes('NAME')) return '群名称'
  if (name.includes('NOTIFICATION')) return '群公告'
  if (name.includes('INTRODUCTION')) return '群简介'
  if (name.includes('OWNER')) return '群主'
  if (name.includes('MUTE_ALL') || name.includes('SHUT_UP_ALL')) return MUTE_ALL_LABEL
  if (name.includes('RECEIVE') && name.includes('MESSAGE')) return '消息接收方式'
  if (name.includes('GROUP_ADD')) return '加群方式'
  if (name.includes('CUSTOM')) return '自定义字段'
  return ''
}

function groupProfileText(tip, operator) {
  const changes = listOf(tip, ['groupChangeInfoList', 'groupChangeList']).filter(isPlainObject)
  if (!changes.length) return `${operator}修改群资料`
  if (changes.some((change) => strictInt(change.type) === 1 || text(change.type).toUpperCase().includes('FACE_URL'))) return `${operator} 修改了群头像`
  const labels = changes
    .map((change) => {
      const label = changeLabel(change.type)
      const value = text(change.value)
      return label && value ? `${label}为 ${isolated(value)}` : label
    })
    .filter(Boolean)
  const joined = labels.join(' / ') || '群资料'
  if (joined === MUTE_ALL_LABEL) return changes.some((change) => change.boolValue === true) ? `${operator} 开启全员禁言` : `${operator} 取消全员禁言`
  return `${operator}修改${joined}`
}

// The sentence a group tip's fields describe; "" when its type is unknown.
export function structuredGroupTipText(tip, message = {}) {
  if (!isPlainObject(tip)) return ''
  const type = groupTipOperationType(tip)
  if (type < 0) return ''
  const operator = () => operatorName(tip, message)
  const members = () => memberNames(tip)
  switch (type) {
    case T.join:
      return `用户${members()}加入了群聊`
    case T.invite:
      return `${operator()}邀请${members()}加入群组`
    case T.quit:
      return `${operator()}退出群聊`
    case T.kick:
      return `${operator()}将${members()}踢出群组`
    case T.setAdmin:
      return `${operator()}将 ${members()} 设置为管理员`
    case T.cancelAdmin:
      return `${operator()}将 ${members()} 取消管理员`
    case T.groupProfile:
      return groupProfileText(tip, operator())
    case T.memberProfile:
      return memberMuteText(tip)
    case T.ban:
      return `${members()} 被禁言`
    case T.unban:
      return `${members()} 被解除禁言`
    default:
      return `系统消息 ${type}`
  }
}

const GENERIC_TIP_TEXTS = new Set(['群提示', '[群提示]', '群提示消息', '[群提示消息]'])
const AVATAR_CHANGE_TAIL = /修改了?群头像为\s*$/

function cleanTipText(value, structured) {
  if (GENERIC_TIP_TEXTS.has(value)) return structured()
  return value.replace(AVATAR_CHANGE_TAIL, '修改了群头像')
}

// The text of a group tip or group system notice. `tip` is the merged tip source.
export function groupTipText(tip, message = {}) {
  const source = isPlainObject(tip) ? tip : {}
  const structured = () => structuredGroupTipText(source, message)
  const shown = cleanTipText(cleanPreviewText(source.messageForShow ?? message?.messageForShow), structured)
  if (shown) return shown
  const built = structured()
  if (built) return built
  for (const key of ['text', 'description', 'extension']) {
    const value = cleanTipText(cleanPreviewText(source[key]), structured)
    if (value) return value
  }
  return '群提示'
}

const CREATION_TIP = /创建群聊|创建群组|创建社群|(群聊|群组|社群).*创建/s

// Creation tips stay out of the history: the group's first screen says it already.
export function isHiddenGroupTip(previewText, tipText) {
  return CREATION_TIP.test(cleanPreviewText(`${previewText ?? ''} ${tipText ?? ''}`))
}
