// The referral overview and the caller's direct invitees, paged. Both act on the token's
// own account only; amounts are yuan texts made from whole cents.
import { centsText, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'
import { inviteCodeOf } from './state.mjs'
import { noQuery } from '../../schema.mjs'

const pageQuery = {
  type: 'object',
  required: ['pageNum', 'pageSize'],
  properties: { pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,3}$' }, pageSize: { type: 'string', pattern: '^([1-9]|[1-4][0-9]|50)$' } },
  additionalProperties: false,
}
export const INVITE_BASE = 'https://www.quillo.example/r/'

export default async function referralRoutes(app, { state }) {
  app.get('/app/referral/overview', route('referral.overview', { querystring: noQuery }), async (request) => {
    const { account } = request
    const { invitedCount, monthInvitedCount, totalCents, monthCents } = state.referral.overview(account)
    const { maxShareRate, linkEnabled } = state.referral.config
    const code = inviteCodeOf(account)
    return ok({
      inviteCode: code,
      ...(linkEnabled ? { inviteLink: `${INVITE_BASE}${code}` } : {}),
      invitedCount,
      monthInvitedCount,
      totalEarnings: centsText(totalCents),
      monthEarnings: centsText(monthCents),
      maxShareRate,
    })
  })

  app.get('/app/referral/invitees', route('referral.invitees', { querystring: pageQuery }), async (request) => {
    const [pageNum, pageSize] = [Number(request.query.pageNum), Number(request.query.pageSize)]
    const all = state.referral.invitees(request.account)
    const rows = all.slice((pageNum - 1) * pageSize, pageNum * pageSize).map((entry) => ({
      username: entry.username,
      nickname: entry.nickname,
      avatar: entry.avatar,
      userLevel: entry.userLevel,
      vip: entry.vip,
      premiumId: entry.premiumId,
      premiumLevel: entry.premiumLevel,
      registerTime: serverTimeText(entry.registeredAt),
      orderCount: entry.orderCount,
      contributedAmount: centsText(entry.contributedCents),
    }))
    return ok({ rows, total: all.length })
  })
}
