// The stand-in marketplace API: the request pipeline and the areas of areas/index.mjs on one
// Fastify server.
import fastifyMultipart from '@fastify/multipart'
import fastifyWebsocket from '@fastify/websocket'
import Fastify from 'fastify'
import { randomBytes } from 'node:crypto'
import { AREAS } from './areas/index.mjs'
import { createKeyUnwrapper } from './crypto.mjs'
import { installPipeline, serverOptions } from './pipeline.mjs'
import { createState } from './state.mjs'

export const DEFAULT_ALLOWED_ORIGINS = ['app://localhost', 'http://app.localhost', 'http://localhost:5173', 'http://127.0.0.1:5173']

/**
 * options:
 *   privateKeyPem      RSA private key (PEM) matching the page's configured public key
 *   demoPassword       password of the seeded demo accounts
 *   probePath          the line probe's path (default "/health")
 *   clientIds          accepted client ids of sign-in and refresh (empty: any)
 *   accessTtlMs, refreshTtlMs, uploadLimitBytes, allowedOrigins
 *   captchaEnabled     whether sign-in and SMS codes ask for the image captcha (default
 *                      off; the admin API switches it)
 *   captchaTtlMs, smsCodeTtlMs, smsResendMs, scanLoginTtlMs   lifetimes of the captcha, SMS codes
 *                      (and their resend interval) and scan-login sessions
 *   storedFilesLimitBytes  uploads kept in memory; the oldest go first (default 200 MB)
 *   admin              serve the admin API under /__admin/ (loopback callers only)
 *   log                one line per request (method, path without query, status)
 *   now                clock in milliseconds (the admin API can shift it)
 *   chatSigKey         HMAC key of chat user signatures (default: a fresh one per server)
 *   chatAppId, chatEdition, chatServiceAdmin, chatBusinessNoticeSender   what imConfig answers
 *   chatSigTtlMs       lifetime of the signatures issued at sign-in and refresh
 *   chatFrameLimitBytes, chatRate {burst, perSecond}   bounds of each chat socket
 *   chatUploadLimitBytes                             largest chat attachment
 *   passwordHashCost   scrypt's N for password and fund password digests (default Node's
 *                      16384; tests lower it, the check is the same)
 */
export function createStandin(options) {
  const settings = {
    probePath: '/health',
    clientIds: [],
    accessTtlMs: 2 * 60 * 60 * 1000,
    refreshTtlMs: 30 * 24 * 60 * 60 * 1000,
    uploadLimitBytes: 20 * 1024 * 1024,
    storedFilesLimitBytes: 200 * 1024 * 1024,
    allowedOrigins: DEFAULT_ALLOWED_ORIGINS,
    captchaEnabled: false,
    captchaTtlMs: 2 * 60 * 1000,
    smsCodeTtlMs: 5 * 60 * 1000,
    smsResendMs: 60 * 1000,
    scanLoginTtlMs: 2 * 60 * 1000,
    admin: false,
    log: false,
    now: () => Date.now(),
    chatAppId: 1400000001,
    chatEdition: 'prod',
    chatServiceAdmin: 'administrator',
    chatBusinessNoticeSender: 'quillo_notice',
    chatSigTtlMs: 7 * 24 * 3600 * 1000,
    chatFrameLimitBytes: 256 * 1024,
    // Chat attachments go up to 100 MiB (pictures are re-encoded past 20 MiB on the client).
    chatUploadLimitBytes: 100 * 1024 * 1024,
    chatRate: { burst: 1000, perSecond: 200 },
    ...options,
  }
  settings.chatSigKey ??= randomBytes(32)
  if (!settings.privateKeyPem) throw new Error('standin: a private key is required')
  if (!settings.demoPassword) throw new Error('standin: a demo password is required')
  const state = createState(settings)
  let origin = ''

  const app = Fastify(serverOptions)
  // Every route as declared, in registration order: the admin API lists the client routes'
  // names, and the API reference is written from it.
  const routeTable = []
  const routeNames = []
  app.addHook('onRoute', (route) => {
    const { name, signedIn = false, encrypted = false } = route.config ?? {}
    for (const method of [route.method].flat()) routeTable.push({ method, url: route.url, name: name ?? '', signedIn, encrypted, schema: route.schema ?? {} })
    if (name) routeNames.push(name)
  })
  installPipeline(app, { settings, state, unwrapKey: createKeyUnwrapper(settings.privateKeyPem) })
  app.register(fastifyMultipart, { limits: { fileSize: settings.uploadLimitBytes } })
  // The chat service's socket (standin/chat/); larger frames close it.
  app.register(fastifyWebsocket, { options: { maxPayload: settings.chatFrameLimitBytes } })

  const context = { settings, state, origin: () => origin, routeNames }
  // Client routes first, then the admin routes, so the admin API knows every route's name.
  for (const area of AREAS) if (area.routes) app.register(area.routes, context)
  if (settings.admin) {
    for (const area of AREAS) if (area.admin) app.register(area.admin, { ...context, prefix: `/__admin${area.adminPrefix}` })
  }

  // `app` is the Fastify instance, for a test's route hooks and in-memory requests.
  return {
    app,
    routeTable,
    get origin() {
      return origin
    },
    async listen(port = 0, host = '127.0.0.1') {
      await app.listen({ port, host })
      origin = `http://${host.includes(':') ? `[${host}]` : host}:${app.server.address().port}`
      return origin
    },
    close: () => app.close(),
  }
}
