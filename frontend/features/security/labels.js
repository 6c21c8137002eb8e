// Rules the security views share: phone masks, the SMS button text, the security level
// and advice, and the labels of the wallet, identity and cancellation states.

export const MOBILE_PHONE_PATTERN = /^1[3-9]\d{9}$/

const trimmed = (value) => (value === null || value === undefined ? '' : String(value).trim())

export function maskPhone(phone) {
  const value = trimmed(phone)
  return `${value.slice(0, 3)}****${value.slice(-4)}`
}

export function phoneBindingLabel(phone) {
  const value = trimmed(phone)
  if (!value) return '未绑定'
  return value.length < 7 ? '已绑定' : maskPhone(value)
}

export function boundPhoneMask(phone) {
  const value = trimmed(phone)
  return value.length < 7 ? '已绑定' : maskPhone(value)
}

export function boundPhoneMaskOrLabel(phone) {
  const value = trimmed(phone)
  return value.length < 7 ? '已绑定手机号' : maskPhone(value)
}

export function spacedPhoneMask(phone) {
  const value = trimmed(phone)
  if (value.length < 7) return value || '未绑定'
  return `${value.slice(0, 3)} **** ${value.slice(-4)}`
}

export function phoneOfUser(user) {
  if (!user || typeof user !== 'object') return ''
  for (const key of ['phonenumber', 'phoneNumber', 'phone', 'mobile']) {
    const value = typeof user[key] === 'object' ? '' : trimmed(user[key])
    if (value) return value
  }
  return ''
}

export function isFundPasswordSet(user) {
  const value = user?.fundPasswordSet
  return value === true || value === 1 || value === '1'
}

export function digitsOnly(value, max = Infinity) {
  return trimmed(value).replace(/\D/g, '').slice(0, max)
}

// A paste into a digit field: the digits of the field with the pasted text in place of
// the selection, taken first and only then cut to the length, so letters around a
// pasted code cost none of its digits. Answers the value and the caret after the paste.
export function pasteDigits(value, { start, end, pasted, max = Infinity }) {
  const text = String(value ?? '')
  const from = Math.max(0, Math.min(start ?? text.length, text.length))
  const to = Math.max(from, Math.min(end ?? from, text.length))
  const before = digitsOnly(text.slice(0, from))
  const next = digitsOnly(before + digitsOnly(pasted) + digitsOnly(text.slice(to)), max)
  return { value: next, caret: Math.min(next.length, before.length + digitsOnly(pasted).length) }
}

export const SMS_SENDING_LABEL = '发送中…'
export const SMS_SEND_LABEL = '发送验证码'

export function smsButtonLabel(seconds, sending = false) {
  if (seconds > 0) return `${seconds}s`
  return sending ? SMS_SENDING_LABEL : SMS_SEND_LABEL
}

// items: [{ done, action }]
export function securityLevel(items) {
  const done = items.filter((item) => item.done).length
  if (done === items.length) return { label: '高', tone: 'success' }
  if (done * 2 >= items.length) return { label: '中', tone: 'warning' }
  return { label: '低', tone: 'danger' }
}

export function securityAdvice(items) {
  const open = items.filter((item) => !item.done).map((item) => item.action)
  return open.length === 0 ? '安全项已全部完成，账号与资金受到完整保护' : `建议${open.join('、')}`
}

// status: the wallet status of the security repository.
export const walletReady = (status) => status.enabled === true && status.state === 'active'

export const needsWalletSetup = (status) => status.state === 'notOpened' || (status.kycState !== 'approved' && !status.fundPasswordSet)

export function kycStatusLabel(status) {
  if (!status.enabled) return '暂未开放'
  switch (status.kycState) {
    case 'approved':
      return '已认证'
    case 'pending':
      return '审核中'
    case 'rejected':
      return '未通过'
    case 'none':
      return status.state === 'notOpened' ? '未开通' : '待认证'
    default:
      return '待确认'
  }
}

export function kycStatusDetail(status) {
  switch (status.kycState) {
    case 'approved':
      return status.realName ? `${status.realName} · 身份信息已保护` : '身份信息已通过审核'
    case 'pending':
      return '资料已提交，审核完成后钱包将自动启用'
    case 'rejected':
      return status.rejectReason ? `未通过：${status.rejectReason}` : '资料未通过审核，可修改后重新提交'
    case 'none':
      if (status.state === 'notOpened') return '需先开通钱包并设置资金密码'
      return status.kycPhotoRequired ? '上传本人证件完成认证' : '填写本人姓名与身份证号即可完成认证'
    default:
      return '状态暂不可用，请刷新后重试'
  }
}

const CANCEL_STATE_LABELS = { approved: '申请已通过', rejected: '申请未通过', withdrawn: '申请已撤销' }

export const cancelStateLabel = (state) => (Object.hasOwn(CANCEL_STATE_LABELS, state) ? CANCEL_STATE_LABELS[state] : '申请状态更新')

// What the security summary counts, in order; identity only while the wallet is on.
// user: the cached user record; status: the wallet status of the security repository.
export function securityItems(user, status) {
  const items = [
    { key: 'phone', label: '手机号', action: '绑定手机号', done: phoneOfUser(user) !== '' },
    { key: 'fund-password', label: '资金密码', action: '设置资金密码', done: isFundPasswordSet(user) },
  ]
  if (status?.enabled === true) items.push({ key: 'kyc', label: '实名认证', action: '完成实名认证', done: status.kycState === 'approved' })
  return items
}
