// The message dialog's rules: the personal text starts as the own message or, when that is
// empty, the platform's; saving what is unchanged only closes; a personal text may not be empty.
export const MESSAGE_MAX = 500

export const initialPersonalText = ({ message, platformMessage }) => (message && message.trim() ? message : (platformMessage ?? ''))

// { close: true } when nothing changed, { error } when refused, else { mode, message }.
export function messageToSave({ mode, text, noun }, current) {
  const message = mode === 'PERSONAL' ? text.trim() : (current.message ?? '')
  if (mode === 'PERSONAL' && !message) return { error: `个人${noun}不能为空` }
  if (mode === current.mode && (mode === 'PLATFORM' || message === (current.message ?? '').trim())) return { close: true }
  return { mode, message }
}

// The order staff's two automatic messages as the consultations tab shows and edits them.
export const STAFF_MESSAGES = Object.freeze({
  welcome: Object.freeze({
    title: '接待欢迎语',
    noun: '欢迎语',
    subtitle: '点击接待时自动以你的身份发送',
    hint: '点击接待后自动发送，{服务} 会替换成买家咨询的服务，最多 500 字',
    saved: '接待欢迎语已更新',
    failed: '更新接待欢迎语失败',
    fields: Object.freeze({
      mode: 'orderWelcomeMode',
      message: 'orderWelcomeMessage',
      platform: 'platformWelcomeMessage',
      effective: 'effectiveWelcomeMessage',
    }),
  }),
  offline: Object.freeze({
    title: '离线自动回复',
    noun: '离线回复',
    subtitle: '离线时以你的身份自动回复',
    hint: '接待状态为「已离线」时，买家发来消息自动回复，同一离线期间每位买家每天最多一次，最多 500 字',
    saved: '离线自动回复已更新',
    failed: '更新离线自动回复失败',
    fields: Object.freeze({ mode: 'offlineReplyMode', message: 'offlineReplyMessage', platform: 'platformOfflineReply', effective: 'effectiveOfflineReply' }),
  }),
})

export const messageModeLabel = (mode) => (mode === 'PERSONAL' ? '个人' : '平台')

// The offline reply only goes out while the staff member is offline.
export const offlineReplyState = (workStatus) => (workStatus === 'OFFLINE' ? '已离线，正在生效' : '设为「已离线」后生效')
