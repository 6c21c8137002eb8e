// Reading what the chat SDK hands over: call replies ({code, data} or the bare value),
// event payloads, and the small records the chat client passes on to the workspace.
import { finite, firstText, isPlainObject, text } from '../readers.js'

// The reply's data when it has the {code, data} shape, else the reply itself.
export function replyData(reply) {
  if (isPlainObject(reply) && 'code' in reply && 'data' in reply) return reply.data
  return reply
}

const wholeCount = (value) => (value > 0 ? Math.floor(value) : 0)

// An unread count given as a number, a numeric text, or an object's totalUnreadCount /
// unreadCount (also under `data`); null when none of these is there.
export function unreadCountIn(value, depth = 0) {
  const number = finite(value)
  if (number !== null) return wholeCount(number)
  if (!isPlainObject(value) || depth > 2) return null
  for (const key of ['totalUnreadCount', 'unreadCount']) {
    const found = finite(value[key])
    if (found !== null) return wholeCount(found)
  }
  return 'data' in value ? unreadCountIn(value.data, depth + 1) : null
}

// The list an event or reply carries: a list, or the first list among `keys` of an object.
export function listIn(value, keys) {
  if (Array.isArray(value)) return value
  if (!isPlainObject(value)) return []
  for (const key of keys) if (Array.isArray(value[key])) return value[key]
  return []
}

// The messages an event carries: a list, an object's dataList or messageList, or one message.
export function eventMessages(data) {
  if (Array.isArray(data)) return data.filter(isPlainObject)
  if (!isPlainObject(data)) return []
  for (const key of ['dataList', 'messageList']) if (Array.isArray(data[key])) return data[key].filter(isPlainObject)
  return [data]
}

export function firstCursor(reply, keys) {
  return isPlainObject(reply) ? firstText(reply, keys) : ''
}

export function finishedFlag(reply, keys, nextCursor) {
  if (isPlainObject(reply)) for (const key of keys) if (typeof reply[key] === 'boolean') return reply[key]
  return !nextCursor
}

const PROFILE_TAGS = [
  ['nick', ['Tag_Profile_IM_Nick']],
  ['avatar', ['Tag_Profile_IM_Image', 'Tag_Profile_IM_Avatar']],
  ['signature', ['Tag_Profile_IM_SelfSignature']],
  ['gender', ['Tag_Profile_IM_Gender']],
  ['location', ['Tag_Profile_IM_Location']],
]

// The values of a profile's `profileList` tags, by field.
function profileTags(profile) {
  const found = {}
  for (const entry of Array.isArray(profile.profileList) ? profile.profileList : []) {
    if (!isPlainObject(entry)) continue
    const tag = text(entry.tag)
    const value = text(entry.value)
    if (!tag || !value) continue
    for (const [field, names] of PROFILE_TAGS) if (!found[field] && names.some((name) => tag.includes(name))) found[field] = value
  }
  return found
}

const LOCATION_KEYS = ['location', 'region', 'city', 'province']

// One user's profile, each field the first non-blank of its sources (the friend remark
// first for the nick, then the profile's own fields, then its tags).
export function profileRecord(profile) {
  if (!isPlainObject(profile)) return null
  const tags = profileTags(profile)
  const custom = isPlainObject(profile.customInfo) ? profile.customInfo : {}
  return {
    userID: firstText(profile, ['userID', 'userId']),
    nick: firstText(profile, ['friendRemark', 'nick', 'nickName']) || (tags.nick ?? ''),
    avatar: firstText(profile, ['avatar', 'avatarUrl', 'faceUrl']) || (tags.avatar ?? ''),
    signature: firstText(profile, ['selfSignature', 'signature']) || (tags.signature ?? ''),
    gender: text(profile.gender) || (tags.gender ?? ''),
    location: firstText(profile, LOCATION_KEYS) || (tags.location ?? '') || firstText(custom, LOCATION_KEYS),
  }
}

export function normalizeProfiles(list) {
  return listIn(list, ['profileList', 'userProfileList'])
    .map(profileRecord)
    .filter((profile) => profile?.userID)
}

export function statusRecord(status) {
  if (!isPlainObject(status)) return null
  const devices = [status.onlineDevices, status.user_status_online_devices, status.onlineDeviceList].find(Array.isArray) ?? []
  return {
    userID: firstText(status, ['userID', 'userId']),
    statusType: Number(status.statusType) || 0,
    onlineDevices: devices.map(text).filter(Boolean),
  }
}

export function normalizeStatuses(list) {
  return listIn(list, ['userStatusList', 'statusList', 'successUserList'])
    .map(statusRecord)
    .filter((status) => status?.userID)
}

export function normalizeGroups(list) {
  return listIn(list, ['groupList'])
    .filter(isPlainObject)
    .map((group) => ({
      groupID: firstText(group, ['groupID', 'groupId']),
      name: text(group.name),
      avatar: text(group.avatar),
      memberCount: wholeCount(finite(group.memberCount ?? group.memberNum) ?? 0),
      groupType: firstText(group, ['type', 'groupType']),
    }))
    .filter((group) => group.groupID)
}

// The group id a GROUP_ATTRIBUTES_UPDATED payload names.
export function attributesGroupId(data) {
  if (!isPlainObject(data)) return ''
  for (const source of [data, data.group, data.groupInfo]) {
    const id = isPlainObject(source) ? firstText(source, ['groupID', 'groupId']) : ''
    if (id) return id
  }
  return ''
}

export function followUserIds(data) {
  return listIn(data, ['userInfoList'])
    .map((entry) => (isPlainObject(entry) ? text(entry.userID) : ''))
    .filter(Boolean)
}

export function blacklistUserIds(data) {
  const ids = listIn(data, ['userIDList', 'blacklist', 'list']).map((entry) =>
    isPlainObject(entry) ? firstText(entry, ['userID', 'userId', 'to']) : text(entry),
  )
  return [...new Set(ids.filter(Boolean))]
}

export function groupReadReceipts(data) {
  return listIn(data, ['dataList', 'messageList'])
    .filter(isPlainObject)
    .map((entry) => ({
      groupID: text(entry.groupID),
      messageID: firstText(entry, ['messageID', 'ID']),
      readCount: wholeCount(finite(entry.readCount) ?? 0),
      unreadCount: wholeCount(finite(entry.unreadCount) ?? 0),
    }))
    .filter((entry) => entry.groupID && entry.messageID)
}
