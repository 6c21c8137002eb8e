// The line probe and the agreement pages the client opens in a window of their own.
import { ok } from '../envelope.mjs'

const agreementPage = (title) =>
  `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1><p>本地演示服务的示例文本。</p></body></html>`

export default async function appRoutes(app, { settings }) {
  app.get(settings.probePath, { config: { name: 'probe' } }, async () => ok({ status: 'up' }))

  // What the client needs to start its chat: no key and no signature in it.
  app.get('/app/setting/imConfig', { config: { name: 'app.imConfig' }, schema: { querystring: { type: 'object', additionalProperties: false } } }, async () =>
    ok({
      appId: settings.chatAppId,
      edition: settings.chatEdition,
      serverAdmin: settings.chatServiceAdmin,
      businessNoticeSender: settings.chatBusinessNoticeSender,
    }),
  )

  for (const [name, path, title] of [
    ['app.userAgreement', '/h5/page/user_agreement', '用户协议'],
    ['app.privacyPolicy', '/h5/page/privacy_policy', '隐私政策'],
  ]) {
    app.get(path, { config: { name } }, async (request, reply) => reply.type('text/html;charset=utf-8').send(agreementPage(title)))
  }
}
