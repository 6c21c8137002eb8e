// The referral page's rules: the overview and invitee records, the share rate's text, the
// rules' lines and an invitee row's texts. Pure.
import { bool, field, httpUrl, int, money, nullableInt, text } from '../../api/envelope.js'
import { formatIncomeCents } from '../../shared/format/money.js'

export const INVITEE_PAGE_SIZE = 20
export const INVITEE_NEAR_END_PX = 240

// yuan amounts as whole cents; a missing or unreadable amount is 0.
const cents = (value) => money(value) ?? 0

export function overviewFrom(data) {
  const rate = Number(data?.maxShareRate)
  return {
    inviteCode: text(data?.inviteCode),
    inviteLink: httpUrl(data?.inviteLink),
    invitedCount: int(data?.invitedCount),
    monthInvitedCount: int(data?.monthInvitedCount),
    totalEarnings: cents(data?.totalEarnings),
    monthEarnings: cents(data?.monthEarnings),
    maxShareRate: data?.maxShareRate !== null && data?.maxShareRate !== undefined && data?.maxShareRate !== '' && Number.isFinite(rate) ? rate : null,
  }
}

export function inviteeFrom(row) {
  const level = nullableInt(field(row, 'userLevel')) ?? 1
  return {
    username: text(row.username),
    nickname: text(row.nickname) || '新用户',
    avatar: httpUrl(row.avatar),
    userLevel: Math.min(999, Math.max(1, level)),
    vip: bool(row.vip),
    premiumId: text(row.premiumId),
    premiumLevel: text(row.premiumLevel),
    registerTime: text(row.registerTime),
    orderCount: int(row.orderCount),
    contributed: cents(row.contributedAmount),
  }
}

// The rate as a percentage: whole numbers bare, else one decimal. Counted in tenths of a
// percent so that binary fractions (0.07 * 100 is 7.000000000000001) never show.
export function shareRateText(rate) {
  if (typeof rate !== 'number' || !Number.isFinite(rate) || rate <= 0) return ''
  const tenths = Math.round(rate * 1000)
  return `${tenths % 10 === 0 ? tenths / 10 : (tenths / 10).toFixed(1)}%`
}

export function referralRules(rate) {
  const shown = shareRateText(rate)
  return [
    '好友通过你的专属链接或二维码注册，自动成为你的直属邀请。',
    shown
      ? `好友在平台下单服务，订单完成结算后，你按服务规则获得实际结算金额的分成（永久抽成销售额 ${shown}），直接存入收益账户。`
      : '好友在平台下单服务，订单完成结算后，你按服务规则获得实际结算金额的一定比例分成，直接存入收益账户。',
    '订单取消或退款不产生分成；纠纷部分退款的，只按最终结算的金额计算。',
    '只计算你直接邀请的好友，好友再邀请的人不计入。',
    '邀请关系在注册时绑定，之后不能更改；已注册过的手机号不能再绑定。',
    '好友找你本人接单，同样按规则获得推荐分成；账号冻结或停用期间不发放。',
  ]
}

export const initialOf = (nickname) => [...text(nickname)][0] ?? '友'

// The texts of a row; `titleOf(level)` gives the level's title ('' when none).
export function inviteeTexts(invitee, titleOf) {
  const title = titleOf(invitee.userLevel)
  const date = invitee.registerTime.slice(0, 10)
  return {
    initial: initialOf(invitee.nickname === '新用户' ? '' : invitee.nickname),
    level: title ? `Lv.${invitee.userLevel} · ${title}` : `Lv.${invitee.userLevel}`,
    meta: [date ? `${date} 注册` : '', invitee.orderCount > 0 ? `已下单 ${invitee.orderCount} 次` : '暂未下单'].filter(Boolean).join(' · '),
    contributed: formatIncomeCents(invitee.contributed, { signed: true }),
  }
}
