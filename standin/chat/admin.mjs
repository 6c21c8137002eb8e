// The chat service's part of the admin API, under /__admin/chat/ (loopback only): users,
// groups, messages as any account, signatures, relations, rules, failure switches, pushes
// withheld or reordered, dropped and silenced sockets and the state. /__admin/reset and
// /__admin/clock act on the chat service too.
import { httpRefusal, ok } from '../envelope.mjs'
import { loopbackOnly } from '../loopback.mjs'
import { ChatError } from './codes.mjs'
import { GROUP_TYPES } from './service.mjs'
import { noQuery } from '../schema.mjs'

const id = { type: 'string', minLength: 1, maxLength: 128 }
const ids = (max) => ({ type: 'array', maxItems: max, items: id })
const body = (properties, required = []) => ({ type: 'object', required, properties, additionalProperties: false })

const usersBody = body(
  {
    users: {
      type: 'array',
      minItems: 1,
      maxItems: 100,
      items: body(
        { userID: id, nick: { type: 'string', maxLength: 64 }, avatar: { type: 'string', maxLength: 1024 }, selfSignature: { type: 'string', maxLength: 500 } },
        ['userID'],
      ),
    },
  },
  ['users'],
)

const groupsBody = body(
  {
    groupID: id,
    name: { type: 'string', maxLength: 120 },
    type: { enum: GROUP_TYPES },
    ownerID: id,
    memberList: { type: 'array', maxItems: 500, items: body({ userID: id, role: { enum: ['Admin', 'Member'] } }, ['userID']) },
    joinOption: { enum: ['FreeAccess', 'NeedPermission', 'DisableApply'] },
    inviteOption: { enum: ['DisableInvite', 'FreeAccess', 'NeedPermission'] },
    introduction: { type: 'string', maxLength: 1024 },
    notification: { type: 'string', maxLength: 1024 },
    avatar: { type: 'string', maxLength: 1024 },
  },
  ['ownerID'],
)

const messageBody = body(
  {
    from: id,
    message: body(
      {
        conversationType: { enum: ['C2C', 'GROUP'] },
        to: id,
        type: { type: 'string' },
        payload: { type: 'object' },
        cloudCustomData: { type: 'string', maxLength: 12000 },
        needReadReceipt: { type: 'boolean' },
        atUserList: ids(100),
        onlineUserOnly: { type: 'boolean' },
        isExcludedFromUnreadCount: { type: 'boolean' },
        // A custom element the marketplace writes as `from`: the service admin is its writer.
        vouched: { type: 'boolean' },
      },
      ['conversationType', 'to', 'type', 'payload'],
    ),
  },
  ['from', 'message'],
)

const sigBody = body({ userID: id, ttlSeconds: { type: 'integer', minimum: -86400, maximum: 365 * 86400 } }, ['userID'])
const relationsBody = body(
  { userID: id, kind: { enum: ['followers', 'following', 'mutual', 'blacklist'] }, userIDList: ids(500), isAdd: { type: 'boolean' } },
  ['userID', 'kind', 'userIDList', 'isAdd'],
)
const remarkBody = body({ userID: id, peerID: id, remark: { type: 'string', maxLength: 96 } }, ['userID', 'peerID', 'remark'])
const switchBody = body(
  {
    op: { type: 'string', minLength: 1, maxLength: 64 },
    failure: {
      type: ['object', 'null'],
      required: ['code'],
      properties: { code: { type: 'integer' }, message: { type: 'string', maxLength: 200 } },
      additionalProperties: false,
    },
  },
  ['op', 'failure'],
)
const rulesBody = {
  type: 'object',
  minProperties: 1,
  properties: { nonMutualOneMessage: { type: 'boolean' }, userStatusUnsupported: { type: 'boolean' }, dropLogins: { type: 'boolean' } },
  additionalProperties: false,
}
const dropBody = body({ userID: id }, ['userID'])
const pushFaultBody = body({ userID: id, mode: { enum: ['withhold', 'reorder'] }, event: { type: 'string', pattern: '^[A-Z_]{1,64}$' } }, ['userID', 'mode'])

// A refusal of the chat service, answered as the admin API's 400 with its code in the text.
const refused = (action) => {
  try {
    return action()
  } catch (error) {
    if (error instanceof ChatError) throw httpRefusal(400, `${error.code} ${error.message}`)
    throw error
  }
}

const historyQuery = body({ userID: id, conversationID: id }, ['userID', 'conversationID'])
const readBody = body({ userID: id, conversationID: id }, ['userID', 'conversationID'])

export default async function chatAdminRoutes(app, { state }) {
  const chat = state.chat.admin
  app.addHook('onRequest', loopbackOnly)

  app.post('/users', { schema: { body: usersBody } }, async (request) => ok(refused(() => chat.addUsers(request.body.users))))
  app.post('/groups', { schema: { body: groupsBody } }, async (request) => ok(refused(() => chat.createGroup(request.body))))
  app.post('/messages', { schema: { body: messageBody } }, async (request) =>
    ok({ message: refused(() => chat.inject(request.body.from, request.body.message)) }),
  )
  app.post('/sig', { schema: { body: sigBody } }, async (request) => {
    const { userID, ttlSeconds } = request.body
    return ok({ userID, userSig: chat.issueSig(userID, ttlSeconds === undefined ? undefined : ttlSeconds * 1000) })
  })
  app.post('/relations', { schema: { body: relationsBody } }, async (request) => {
    const { userID, kind, userIDList, isAdd } = request.body
    chat.relation(userID, kind, userIDList, isAdd)
    return ok(null)
  })
  app.post(
    '/remark',
    { schema: { body: remarkBody } },
    async (request) => (chat.setRemark(request.body.userID, request.body.peerID, request.body.remark), ok(null)),
  )
  app.post('/switches', { schema: { body: switchBody } }, async (request) => ok(refused(() => chat.setSwitch(request.body.op, request.body.failure))))
  app.post('/rules', { schema: { body: rulesBody } }, async (request) => ok(chat.setRules(request.body)))
  app.post('/push-faults', { schema: { body: pushFaultBody } }, async (request) => {
    const { userID, mode, event } = request.body
    chat.misroutePush(userID, mode, event)
    return ok(null)
  })
  app.post('/drop', { schema: { body: dropBody } }, async (request) => ok({ dropped: chat.drop(request.body.userID) }))
  app.post('/silence', { schema: { body: dropBody } }, async (request) => ok({ silenced: chat.silence(request.body.userID) }))
  app.post('/read', { schema: { body: readBody } }, async (request) =>
    ok(refused(() => chat.readElsewhere(request.body.userID, request.body.conversationID)) ?? null),
  )
  app.get('/state', { schema: { querystring: noQuery } }, async () => ok(chat.snapshot()))
  app.get('/messages', { schema: { querystring: historyQuery } }, async (request) =>
    ok(refused(() => chat.history(request.query.userID, request.query.conversationID))),
  )
}
