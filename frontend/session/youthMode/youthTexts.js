// The fixed texts of youth mode: the blocked-feature warnings, the restriction list, the
// status line and the form of the server's times.
export const YouthTexts = Object.freeze({
  featureBlocked: '青少年模式下暂不支持',
  withdrawBlocked: '根据实名信息你未满 18 周岁，暂不能提现',
})

export function restrictionsOf(status) {
  const lines = [
    `每天最多使用 ${status.dailyMinutes} 分钟，${status.curfewStart}–${status.curfewEnd} 无法使用`,
    '社区只展示精选内容，不能发布动态、评论、关注或搜索用户',
    '私聊仅限互相关注的好友和订单服务对象，不能和陌生人私聊',
    '不能充值、送礼、发红包转账、开通权益或购买靓号',
    '不能下单、接单、申请成为大神，也不能使用短视频和小程序',
  ]
  if (status.forced) lines.push('未满 18 周岁不能提现')
  return lines
}

export function statusLineOf(status) {
  if (status.forced) return '根据实名信息你未满 18 周岁，青少年模式已自动开启，满 18 周岁当天自动解除'
  if (status.enabled) return `今日已使用 ${Math.floor(status.usedSeconds / 60)} 分钟，可用 ${status.dailyMinutes} 分钟`
  return '为呵护未成年人健康成长，开启后将限制使用时长与功能范围'
}

const two = (n) => String(n).padStart(2, '0')

// "{month}月{day}日 {HH}:{mm}" in local time; no time gives "".
export function youthDateText(ms) {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${date.getMonth() + 1}月${date.getDate()}日 ${two(date.getHours())}:${two(date.getMinutes())}`
}

// The local date as the prompt marker stores it: "YYYY-MM-DD".
export function localDayText(ms) {
  const date = new Date(ms)
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`
}
