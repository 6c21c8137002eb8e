// App settings: feature switches and entitlements, the chat bootstrap configuration,
// the update check, content pages (also as the plain web pages the sign-in view opens),
// contact data, and feedback. The switches and the chat configuration are read before
// sign-in, so they need no token; feedback belongs to the signed-in caller.
import { route } from '../../route.mjs'
import { serverTimeText } from '../../wire.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { PAGES, compareVersions } from './state.mjs'
import { noQuery } from '../../schema.mjs'

const platform = { type: 'string', pattern: '^[a-z]{1,16}$' }

const checkUpdateQuery = {
  type: 'object',
  required: ['platform'],
  properties: {
    platform,
    version: { type: 'string', pattern: '^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}([-+][0-9A-Za-z.-]{1,32})?$' },
    build: { type: 'string', pattern: '^[0-9]{1,10}$' },
    channel: { type: 'string', pattern: '^[A-Za-z0-9_-]{1,32}$' },
  },
  additionalProperties: false,
}

const pageQuery = {
  type: 'object',
  required: ['key'],
  properties: { key: { type: 'string', pattern: '^[a-z_]{1,64}$' }, platform },
  additionalProperties: false,
}

const IMAGE_LIMIT = 6
const feedbackBody = {
  type: 'object',
  required: ['platform', 'content'],
  properties: {
    platform,
    appVersion: { type: 'string', maxLength: 64 },
    appBuild: { type: 'integer', minimum: 0 },
    deviceId: { type: 'string', maxLength: 128 },
    contact: { type: 'string', maxLength: 128 },
    content: { type: 'string', maxLength: 2000 },
    // The JSON text of an array of picture addresses.
    imagesJson: { type: 'string', maxLength: 8192 },
  },
  additionalProperties: false,
}

const pageQueryOfList = {
  type: 'object',
  properties: { pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' }, pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' } },
  additionalProperties: false,
}

// The picture addresses of `imagesJson`, or null when it is not an array of at most six
// http(s) addresses.
function pictureAddresses(imagesJson) {
  let addresses
  try {
    addresses = JSON.parse(imagesJson)
  } catch {
    return null
  }
  if (!Array.isArray(addresses) || addresses.length > IMAGE_LIMIT) return null
  const valid = addresses.every((address) => {
    if (typeof address !== 'string' || address.length > 1024) return false
    try {
      return ['http:', 'https:'].includes(new URL(address).protocol)
    } catch {
      return false
    }
  })
  return valid ? addresses : null
}

const escapeHtml = (value) => String(value).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c])
const webPage = ({ title, contentHtml }) =>
  `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>${escapeHtml(title)}</title></head><body><h1>${escapeHtml(title)}</h1>${contentHtml}</body></html>`

export default async function settingsRoutes(app, { settings, state }) {
  const current = () => state.appSettings.current

  // The client asks for this answer encrypted; the pipeline encrypts it with its key.
  app.get('/app/setting/features', route('app.features', { querystring: noQuery }, { signedIn: false }), async () => ok(structuredClone(current().features)))

  // What the client needs to start its chat: no key and no signature in it.
  app.get('/app/setting/imConfig', route('app.imConfig', { querystring: noQuery }, { signedIn: false }), async () =>
    ok({
      appId: settings.chatAppId,
      edition: settings.chatEdition,
      serverAdmin: settings.chatServiceAdmin,
      businessNoticeSender: settings.chatBusinessNoticeSender,
    }),
  )

  app.get('/app/setting/checkUpdate', route('app.checkUpdate', { querystring: checkUpdateQuery }, { signedIn: false }), async (request) => {
    const { latestVersion, latestBuild, updateUrl, changelogHtml, forceUpdate } = current().update
    const { version } = request.query
    // Without the client's version nothing is known to be newer.
    const hasUpdate = Boolean(version) && compareVersions(latestVersion, version) > 0
    return ok({ hasUpdate, forceUpdate: hasUpdate && forceUpdate, latestVersion, latestBuild, updateUrl, changelogHtml })
  })

  app.get('/app/setting/page', route('app.page', { querystring: pageQuery }, { signedIn: false }), async (request) => {
    const page = PAGES[request.query.key]
    return page ? ok({ ...page }) : fail(500, '页面不存在')
  })

  for (const [name, path, key] of [
    ['app.userAgreement', '/h5/page/user_agreement', 'user_agreement'],
    ['app.privacyPolicy', '/h5/page/privacy_policy', 'privacy_policy'],
  ]) {
    app.get(path, route(name, {}, { signedIn: false }), async (request, reply) => reply.type('text/html;charset=utf-8').send(webPage(PAGES[key])))
  }

  app.get('/app/setting/contact', route('app.contact', { querystring: noQuery }, { signedIn: false }), async () => ok({ ...current().contact }))

  app.post('/app/setting/feedback', route('app.feedback', { body: feedbackBody }), async (request) => {
    const { contact, content, imagesJson } = request.body
    if (current().contact.feedbackDisabled) throw new Refusal(500, current().contact.feedbackTips || '反馈通道暂时关闭')
    if (!content.trim()) throw new Refusal(500, '请填写反馈内容')
    const images = imagesJson === undefined ? [] : pictureAddresses(imagesJson)
    if (!images) throw new Refusal(500, '图片格式错误，最多 6 张 http(s) 图片')
    state.feedback.add(request.account.id, { content: content.trim(), contact: (contact ?? '').trim(), images })
    return ok(true, '反馈已提交')
  })

  app.get('/app/setting/feedback/list', route('app.feedbackList', { querystring: pageQueryOfList }), async (request) => {
    const pageNum = Number(request.query.pageNum ?? 1)
    const pageSize = Number(request.query.pageSize ?? 20)
    const records = state.feedback.ofUser(request.account.id)
    const rows = records.slice((pageNum - 1) * pageSize, pageNum * pageSize).map(({ id, content, contact, images, status, reply, createTime }) => ({
      id,
      content,
      contact,
      images,
      status,
      reply,
      createTime: serverTimeText(createTime),
    }))
    return ok({ rows, total: records.length })
  })
}
