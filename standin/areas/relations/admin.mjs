// The relations admin calls, under /__admin/ (loopback only): an account's relations, and
// what the list's badges read.
import { recordId } from '../../schema.mjs'
import { serverTimeText } from '../../wire.mjs'
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from './routes.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const relationsQuery = object({ username })
const relationSetBody = object(
  {
    username,
    target: username,
    following: { type: 'boolean' },
    blocked: { type: 'boolean' },
    care: { type: 'boolean' },
    remark: { type: 'string', maxLength: 64 },
  },
  ['username', 'target'],
)
const vipBody = object({ username, vipLevel: { type: 'integer', minimum: 0, maximum: 10 }, vipActive: { type: 'boolean' } }, ['username', 'vipLevel'])
const awaitingBody = object({ username, buyer: username, quoteId: { type: ['string', 'null'], pattern: '^[1-9][0-9]{0,18}$' } })
const announcementsBody = object({
  announcements: {
    type: 'array',
    maxItems: 50,
    items: object(
      {
        id: recordId,
        title: { type: 'string', minLength: 1, maxLength: 100 },
        publishTime: { type: 'string', maxLength: 32 },
        contentHtml: { type: 'string', maxLength: 50000 },
        coverUrl: { type: 'string', pattern: '^https?://', maxLength: 500 },
      },
      ['id', 'title', 'contentHtml'],
    ),
  },
})
const publishBody = object(
  {
    title: { type: 'string', minLength: 1, maxLength: 100 },
    contentHtml: { type: 'string', minLength: 1, maxLength: 50000 },
    coverUrl: { type: 'string', pattern: '^https?://', maxLength: 500 },
  },
  ['title', 'contentHtml'],
)

export default async function relationAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  // The account's relations by user name, as its overlay would answer them.
  app.get('', { schema: { querystring: relationsQuery } }, async (request) => {
    const me = state.accounts.named(request.query.username)
    const names = (kind) => state.relations.list(me, kind).map((record) => record.username)
    const all = state.relations.overlay(
      me,
      state.accounts.list().map((account) => account.imUserId),
    )
    return ok({
      following: names('following'),
      followers: names('followers'),
      mutual: names('mutual'),
      blacklist: names('blacklist'),
      care: all.filter((record) => record.care).map((record) => record.username),
      remarks: Object.fromEntries(all.filter((record) => record.remark).map((record) => [record.username, record.remark])),
    })
  })

  // Sets relations as the account itself would, through the same rules.
  app.post('', { schema: { body: relationSetBody } }, async (request) => {
    const { following, blocked, care, remark } = request.body
    const me = state.accounts.named(request.body.username)
    const targetId = String(state.accounts.named(request.body.target).id)
    let record = null
    if (blocked !== undefined) record = blocked ? state.relations.block(me, targetId) : state.relations.unblock(me, targetId)
    if (following !== undefined) record = following ? state.relations.follow(me, targetId) : state.relations.unfollow(me, targetId)
    if (care !== undefined) record = state.relations.setCare(me, targetId, care)
    if (remark !== undefined) record = state.relations.setRemark(me, targetId, remark)
    return ok(record)
  })

  app.post('/list-badges/vip', { schema: { body: vipBody } }, async (request) => {
    state.listBadges.setVip(state.accounts.named(request.body.username), request.body.vipLevel, request.body.vipActive ?? true)
    return ok(null)
  })
  // A consultation of the buyer waiting for the staff member (under that id when it is
  // free); a null quote id ends their waiting ones.
  app.post('/list-badges/awaiting', { schema: { body: awaitingBody } }, async (request) => {
    const staff = state.accounts.named(request.body.username)
    const buyer = state.accounts.named(request.body.buyer)
    if (request.body.quoteId) state.quotes.placeConsultation({ buyer, issuer: staff, id: request.body.quoteId })
    else state.quotes.endWaiting(staff, buyer)
    return ok(null)
  })
  app.post('/list-badges/announcements', { schema: { body: announcementsBody } }, async (request) => {
    state.listBadges.setAnnouncements(request.body.announcements.map((entry) => ({ publishTime: '', ...entry })))
    return ok(null)
  })
  // Publishes one announcement (a banner too when it has a cover); answers it with its id.
  app.post('/announcements', { schema: { body: publishBody } }, async (request) => ok(state.listBadges.publishAnnouncement(request.body, serverTimeText)))
}
