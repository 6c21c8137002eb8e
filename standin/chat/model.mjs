// The chat service's names and codes of the SDK, and the checks of operation parameters.
import { badParams } from './codes.mjs'

export const C2C = 'C2C'
export const GROUP = 'GROUP'
export const SYSTEM_CONVERSATION = '@TIM#SYSTEM'
export const AT_ALL = '@ALL'
export const GROUP_TYPES = ['Work', 'Public', 'Meeting', 'AVChatRoom', 'Community', 'Private', 'ChatRoom']
export const ROLES = { OWNER: 'Owner', ADMIN: 'Admin', MEMBER: 'Member' }
export const JOIN_OPTIONS = ['FreeAccess', 'NeedPermission', 'DisableApply']
export const INVITE_OPTIONS = ['DisableInvite', 'FreeAccess', 'NeedPermission']
export const REMIND_TYPES = ['AcceptAndNotify', 'AcceptNotNotify', 'Discard']
// Element types a client may send; tips and system notices come from the service only.
export const CLIENT_ELEM_TYPES = new Set([
  'TIMTextElem',
  'TIMImageElem',
  'TIMSoundElem',
  'TIMVideoFileElem',
  'TIMFileElem',
  'TIMCustomElem',
  'TIMFaceElem',
  'TIMLocationElem',
  'TIMRelayElem',
])
export const TIP = { JOIN: 1, QUIT: 2, KICK: 3, SET_ADMIN: 4, CANCEL_ADMIN: 5, PROFILE: 6, MEMBER_PROFILE: 7 }
export const NOTICE = { APPLY: 1, ACCEPTED: 2, REFUSED: 3, KICKED: 4, DISMISSED: 5, QUIT: 8, INVITED: 12 }
export const AT = { ME: 1, ALL: 2, ALL_AND_ME: 3 }
// Group changes in profile tips: name 1, avatar 2, introduction 3, notification 4, owner 5,
// custom field 6, mute all 8.
export const CHANGE = { name: 1, avatar: 2, introduction: 3, notification: 4, owner: 5, groupCustomField: 6, muteAllMembers: 8 }

export const isText = (value) => typeof value === 'string'
export const idText = (value, what) => {
  if (!isText(value) || value.trim() === '' || value.length > 128) throw badParams(what)
  return value.trim()
}
export const idList = (value, what, max = 500) => {
  if (!Array.isArray(value) || value.length > max) throw badParams(what)
  return [...new Set(value.map((id) => idText(id, what)))]
}
export const optionalText = (value, what, max = 4096) => {
  if (value === undefined || value === null) return undefined
  if (!isText(value) || value.length > max) throw badParams(what)
  return value
}
export const plainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)
export const clone = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)))
export const parseCloud = (text) => {
  if (!isText(text) || !text.trim().startsWith('{')) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}
export const seconds = (ms) => Math.floor(ms / 1000)
