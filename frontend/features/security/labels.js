// Rules the security views share: the security level and advice, and the labels of the
// wallet, identity and cancellation states. Phone masks and the SMS button's text are in
// shared/format/phone.js.
import { phoneOfUser } from '../../shared/format/phone.js'

export function isFundPasswordSet(user) {
  const value = user?.fundPasswordSet
  return value === true || value === 1 || value === '1'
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
