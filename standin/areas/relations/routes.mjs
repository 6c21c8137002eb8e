// The conversation list's marketplace calls: follow relations (follow, unfollow, block,
// close friend, remark, the relation overlay and the relation lists), dissolving a group
// (its owner only), and what the list's badges read: members' VIP levels through the
// user query and the announcements. Every call acts for the caller's own account. The
// admin API reads an account's relations and sets the badges' data.
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { vipIcon } from './listBadges.mjs'
import { idParams } from '../../schema.mjs'

const USER_ID = '^[1-9][0-9]{0,19}$'
const CHAT_ID = '^[A-Za-z0-9_@#.-]{1,128}$'
const PLATFORM = { enum: ['desktop', 'mobile', 'web'] }

export const object = (properties, required = Object.keys(properties)) => ({ type: 'object', required, properties, additionalProperties: false })
const targetBody = object({ targetUserId: { type: 'string', pattern: USER_ID } })
const careBody = object({ targetUserId: { type: 'string', pattern: USER_ID }, care: { type: 'boolean' } })
const remarkBody = object({ targetUserId: { type: 'string', pattern: USER_ID }, remark: { type: 'string', maxLength: 64 } })
const overlayBody = object({ imUserIds: { type: 'array', minItems: 1, maxItems: 100, items: { type: 'string', pattern: CHAT_ID } } })
// Query values stay text (see pipeline.mjs): numbers by pattern.
const pageQuery = object({ pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,4}$' }, pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' } })
const kindParams = object({ kind: { enum: ['following', 'followers', 'mutual', 'blacklist'] } })
const dissolveBody = object({ imGroupId: { type: 'string', pattern: CHAT_ID } })
const userQuery = object(
  {
    id: { type: 'string', pattern: CHAT_ID },
    username: { type: 'string', minLength: 1, maxLength: 64 },
    keyword: { type: 'string', minLength: 1, maxLength: 64 },
    type: { type: 'string', maxLength: 32 },
    phone: { type: 'string', pattern: '^[0-9]{5,20}$' },
    email: { type: 'string', maxLength: 128 },
  },
  [],
)
const searchUsersQuery = object({ userId: { type: 'string', minLength: 1, maxLength: 64 } })
const platformQuery = object({ platform: PLATFORM })

const refused = (msg, code = 500) => new Refusal(code, msg)

// Whole years from a "YYYY-MM-DD" birthday; null without one.
function ageOf(birthday, nowMs) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(birthday ?? '')
  if (!match) return null
  const today = new Date(nowMs)
  const [year, month, day] = match.slice(1).map(Number)
  const before = today.getUTCMonth() + 1 < month || (today.getUTCMonth() + 1 === month && today.getUTCDate() < day)
  return today.getUTCFullYear() - year - (before ? 1 : 0)
}

export default async function relationRoutes(app, { state }) {
  const { relations, listBadges: badges } = state
  const post = (path, name, schema, handler) => app.post(path, route(name, { body: schema }), async (request) => handler(request, request.account))

  post('/app/follow', 'follow.follow', targetBody, async (request, me) => ok(relations.follow(me, request.body.targetUserId)))
  post('/app/follow/cancel', 'follow.cancel', targetBody, async (request, me) => ok(relations.unfollow(me, request.body.targetUserId)))
  post('/app/follow/block', 'follow.block', targetBody, async (request, me) => ok(relations.block(me, request.body.targetUserId)))
  post('/app/follow/unblock', 'follow.unblock', targetBody, async (request, me) => ok(relations.unblock(me, request.body.targetUserId)))
  post('/app/follow/care', 'follow.care', careBody, async (request, me) => ok(relations.setCare(me, request.body.targetUserId, request.body.care)))
  post('/app/follow/overlay', 'follow.overlay', overlayBody, async (request, me) => ok(relations.overlay(me, request.body.imUserIds)))
  app.put('/app/follow/remark', route('follow.remark', { body: remarkBody }), async (request) =>
    ok(relations.setRemark(request.account, request.body.targetUserId, request.body.remark)),
  )
  app.get('/app/follow/:kind', route('follow.list', { params: kindParams, querystring: pageQuery }), async (request) => {
    const rows = relations.list(request.account, request.params.kind)
    const pageNum = Number(request.query.pageNum)
    const pageSize = Number(request.query.pageSize)
    return ok({ rows: rows.slice((pageNum - 1) * pageSize, pageNum * pageSize), total: rows.length })
  })

  // The chat group goes with its registration; only its owner may do this.
  post('/app/group/dissolve', 'group.dissolve', dissolveBody, async (request, me) => {
    const group = state.chat.admin.snapshot().groups.find((entry) => entry.groupID === request.body.imGroupId)
    if (!group) throw refused('群聊不存在或已解散')
    if (group.ownerID !== me.imUserId) throw refused('仅群主可以解散群聊', 403)
    state.chat.admin.dismissAs(me.imUserId, group.groupID)
    return ok(null)
  })

  // One user by chat id, account id or user name; null when none matches. The public
  // record: no phone, address or wallet.
  app.get('/app/user/query', route('user.query', { querystring: userQuery }), async (request) => {
    const { id, username, keyword } = request.query
    const found = state.accounts
      .list()
      .find(
        (account) =>
          (id && (account.imUserId === id || String(account.id) === id)) ||
          (username && account.username === username) ||
          (keyword && account.username === keyword),
      )
    if (!found) return ok(null)
    const { vipLevel, vipActive } = badges.vipOf(found)
    return ok({
      id: String(found.id),
      username: found.username,
      nickname: found.nickname,
      avatar: found.avatar ?? '',
      moments_cover: found.momentsCover ?? '',
      profile_card_cover: found.profileCardCover ?? '',
      user_level: state.growth.member(found).userLevel,
      bio: found.bio ?? '',
      sex: found.sex ?? '',
      age: ageOf(found.birthday, Date.now()),
      province: found.province ?? '',
      city: found.city ?? '',
      vipLevel,
      vipActive,
      vipIconUrl: vipLevel > 0 ? vipIcon(vipLevel) : '',
      isPremiumId: Boolean(found.premiumLevel),
      premiumLevel: found.premiumLevel ?? '',
    })
  })

  // Finding a person by the id others see (the user name) or the account id; null when
  // nobody matches.
  app.get('/app/search/users', route('search.users', { querystring: searchUsersQuery }), async (request) => {
    const me = request.account
    const wanted = request.query.userId.trim()
    const found = state.accounts.list().find((account) => account.username === wanted || String(account.id) === wanted)
    if (!found) return ok(null)
    const self = String(found.id) === String(me.id)
    const relation = self ? null : relations.overlay(me, [found.imUserId])[0]
    return ok({
      userId: String(found.id),
      imUserId: found.imUserId,
      username: found.username,
      nickname: found.nickname,
      avatar: found.avatar ?? '',
      remark: relation?.remark ?? '',
      following: relation?.following ?? false,
      isSelf: self,
    })
  })

  app.get('/app/announcement/list', route('announcement.list', { querystring: platformQuery }), async () =>
    ok(badges.announcements.map(({ id, title, publishTime }) => ({ id, title, publishTime }))),
  )
  // The announcements with a cover, as the list's carousel shows them.
  app.get('/app/announcement/banner', route('announcement.banner', { querystring: platformQuery }), async () => ok(badges.banners()))
  app.get('/app/announcement/:id', route('announcement.detail', { params: idParams, querystring: platformQuery }), async (request) => {
    const found = badges.announcements.find((entry) => entry.id === request.params.id)
    if (!found) throw refused('公告不存在')
    return ok(found)
  })
}
