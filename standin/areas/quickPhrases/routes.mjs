// Quick phrases of the chat composer: a conversation's panel (roles, platform and
// personal phrases, the variables' values for that conversation) and the account's own
// phrases. Every call acts on the token's own account; another account's phrase is
// answered as missing. The admin API reads what an account holds.
import { idParams, recordId } from '../../schema.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { MAX_IMAGES, MAX_LENGTH, PERSONAL_LIMIT, ROLES, VARIABLE_NAMES } from './state.mjs'

const roleType = { enum: Object.keys(ROLES) }
const phraseId = recordId
const content = { type: 'string', maxLength: MAX_LENGTH }
const imageOssIds = { type: 'array', maxItems: MAX_IMAGES, uniqueItems: true, items: { type: 'string', pattern: '^[0-9]{1,24}$' } }
export const object = (properties, required) => ({ type: 'object', required, properties, additionalProperties: false })

const panelQuery = object({ conversationType: { enum: ['C2C', 'GROUP'] }, peerId: { type: 'string', minLength: 1, maxLength: 128 } }, [
  'conversationType',
  'peerId',
])
const createBody = object({ roleType, content, imageOssIds }, ['roleType', 'content'])
const updateBody = object({ version: { type: 'integer', minimum: 0 }, content, imageOssIds }, ['version', 'content'])
const sortBody = object({ roleType, ids: { type: 'array', maxItems: PERSONAL_LIMIT, items: phraseId } }, ['roleType', 'ids'])

const EMPTY = '请输入快捷语内容或添加图片'
const MISSING = '快捷语不存在'

export default async function quickPhraseRoutes(app, { state, origin }) {
  const { quickPhrases: phrases, workspace, uploads } = state
  const rolesOf = (account) => phrases.rolesOf(account, workspace.isProvider(account))

  const wire = (phrase) => ({
    ...phrase,
    imageUrls: phrase.imageOssIds.map((ossId) => {
      const file = uploads.get(ossId)
      return file ? `${origin()}/files/${ossId}/${encodeURIComponent(file.name)}` : ''
    }),
  })

  // Blank content without pictures, or pictures the account did not upload, are refused.
  function checkBody(account, body) {
    const ids = body.imageOssIds ?? []
    if (!body.content.trim() && !ids.length) return EMPTY
    if (ids.some((ossId) => uploads.get(ossId)?.ownerId !== account.id)) return '图片不存在'
    return ''
  }

  app.get('/app/quick-phrase/panel', route('quickPhrase.panel', { querystring: panelQuery }), async (request) => {
    const { account } = request
    const { conversationType, peerId } = request.query
    const peer = conversationType === 'C2C' ? state.accounts.list().find((entry) => entry.imUserId === peerId) : null
    const variables = { 我的昵称: account.nickname }
    if (peer) variables['对方昵称'] = peer.nickname
    const roles = rolesOf(account).map((type) => ({
      roleType: type,
      label: ROLES[type].label,
      categories: ROLES[type].categories,
      platform: phrases.platform(type).map(wire),
      personal: phrases.personal(account, type).map(wire),
    }))
    return ok({
      roles,
      defaultRole: roles.length > 1 ? 'PROVIDER' : 'USER',
      variables,
      variableNames: VARIABLE_NAMES,
      personalLimit: PERSONAL_LIMIT,
      maxLength: MAX_LENGTH,
      maxImages: MAX_IMAGES,
    })
  })

  app.post('/app/quick-phrase/personal', route('quickPhrase.create', { body: createBody }), async (request) => {
    const { account } = request
    const body = { imageOssIds: [], ...request.body }
    if (!rolesOf(account).includes(body.roleType)) throw new Refusal(403, '没有这个身份')
    const refusal = checkBody(account, body)
    if (refusal) throw new Refusal(400, refusal)
    const { phrase, error } = phrases.add(account, body.roleType, body)
    return error ? fail(400, error) : ok(wire(phrase))
  })

  app.put('/app/quick-phrase/personal/sort', route('quickPhrase.sort', { body: sortBody }), async (request) => {
    const { account } = request
    if (!phrases.sort(account, request.body.roleType, request.body.ids)) throw new Refusal(400, '排序与现有快捷语不符')
    return ok(null)
  })

  app.put('/app/quick-phrase/personal/:id', route('quickPhrase.update', { params: idParams, body: updateBody }), async (request) => {
    const { account } = request
    const body = { imageOssIds: [], ...request.body }
    const refusal = checkBody(account, body)
    if (refusal) throw new Refusal(400, refusal)
    const { phrase, error, missing } = phrases.update(account, request.params.id, body)
    if (missing) throw new Refusal(404, MISSING)
    return error ? fail(409, error) : ok(wire(phrase))
  })

  app.delete('/app/quick-phrase/personal/:id', route('quickPhrase.delete', { params: idParams }), async (request) => {
    const { account } = request
    return phrases.remove(account, request.params.id) ? ok(null) : fail(404, MISSING)
  })
}
