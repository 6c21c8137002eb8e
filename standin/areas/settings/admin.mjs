// The app settings admin calls, under /__admin/ (loopback only): the settings, and the
// operator's answer to feedback.
import { badRequest, ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'

// Values the client reads loosely (booleans as numbers or words) may be set that way.
const loose = { anyOf: [{ type: 'boolean' }, { type: 'number' }, { type: 'string', maxLength: 32 }] }
const numberOrText = { anyOf: [{ type: 'number' }, { type: 'string', maxLength: 32 }] }
const entitlementsBody = {
  type: ['object', 'null'],
  properties: {
    onlineStatusEnabled: loose,
    messageTranslationEnabled: loose,
    voiceToTextEnabled: loose,
    readReceiptEnabled: loose,
    rules: {
      type: 'array',
      maxItems: 50,
      items: {
        type: 'object',
        required: ['featureCode'],
        properties: {
          featureCode: { type: 'string', maxLength: 64 },
          enabled: loose,
          canUse: loose,
          minVipLevel: numberOrText,
          deniedReason: { type: 'string', maxLength: 200 },
        },
        additionalProperties: false,
      },
    },
  },
  additionalProperties: false,
}

const group = (properties) => ({ type: 'object', minProperties: 1, properties, additionalProperties: false })
const mode = { type: 'string', maxLength: 32 }
const appSettingsBody = {
  type: 'object',
  minProperties: 1,
  properties: {
    features: group({
      walletEnabled: loose,
      premiumIdPurchaseEnabled: loose,
      starShowEnabled: loose,
      messageSearchEnabled: loose,
      disputeContactHours: numberOrText,
      featureEntitlements: entitlementsBody,
    }),
    verifyPolicy: group({
      phoneUpdateVerifyMode: mode,
      passwordUpdateVerifyMode: mode,
      fundPasswordVerifyMode: mode,
      forgotPasswordVerifyMode: mode,
      forgotFundPasswordVerifyMode: mode,
    }),
    contact: group({
      servicePhone: { type: 'string', maxLength: 64 },
      serviceEmail: { type: 'string', maxLength: 128 },
      serviceWeChat: { type: 'string', maxLength: 64 },
      serviceQQ: { type: 'string', maxLength: 32 },
      serviceUrl: { type: 'string', maxLength: 1024 },
      serviceWorkTime: { type: 'string', maxLength: 64 },
      feedbackDisabled: { type: 'boolean' },
      feedbackTips: { type: 'string', maxLength: 500 },
    }),
    update: group({
      latestVersion: { type: 'string', pattern: '^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$' },
      latestBuild: { type: 'string', maxLength: 32 },
      updateUrl: { type: 'string', maxLength: 1024 },
      changelogHtml: { type: 'string', maxLength: 20000 },
      forceUpdate: { type: 'boolean' },
    }),
  },
  additionalProperties: false,
}

const replyBody = {
  type: 'object',
  required: ['id'],
  properties: {
    id: { type: 'string', pattern: '^[0-9]{1,10}$' },
    status: { enum: ['submitted', 'processing', 'closed'] },
    reply: { type: 'string', maxLength: 2000 },
  },
  additionalProperties: false,
}

export default async function settingsAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  // Changes the given groups (features, verifyPolicy, contact, update) member by
  // member; answers every setting.
  app.post('', { schema: { body: appSettingsBody } }, async (request) => ok(state.appSettings.change(request.body)))

  // The operator's answer to a feedback record.
  app.post('/feedback/reply', { schema: { body: replyBody } }, async (request) => {
    if (request.body.status === undefined && request.body.reply === undefined) throw badRequest('缺少参数 status 或 reply')
    const record = state.feedback.byId(request.body.id)
    if (!record) throw new Refusal(404, `反馈不存在 ${request.body.id}`)
    if (request.body.status) record.status = request.body.status
    if (request.body.reply !== undefined) record.reply = request.body.reply
    return ok({ id: record.id, status: record.status, reply: record.reply })
  })
}
