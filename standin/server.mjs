// The stand-in marketplace API: wires the request pipeline and the route modules of each
// area onto one Fastify server.
import fastifyMultipart from '@fastify/multipart'
import fastifyWebsocket from '@fastify/websocket'
import Fastify from 'fastify'
import { randomBytes } from 'node:crypto'
import chatAdminRoutes from './chat/admin.mjs'
import chatMediaRoutes from './routes/chatMedia.mjs'
import chatSocketRoutes from './chat/socket.mjs'
import { createKeyUnwrapper } from './crypto.mjs'
import { installPipeline, serverOptions } from './pipeline.mjs'
import adminRoutes from './routes/admin.mjs'
import appRoutes from './routes/app.mjs'
import authRoutes from './routes/auth.mjs'
import emojiRoutes, { emojiAdminRoutes } from './routes/emoji.mjs'
import fileRoutes from './routes/files.mjs'
import notifyRoutes, { notifyAdminRoutes } from './routes/notify.mjs'
import giftRoutes, { giftAdminRoutes } from './routes/gifts.mjs'
import profileRoutes from './routes/profile.mjs'
import relationRoutes, { relationAdminRoutes } from './routes/relations.mjs'
import quickPhraseRoutes, { quickPhraseAdminRoutes } from './routes/quickPhrases.mjs'
import reportRoutes, { reportAdminRoutes } from './routes/reports.mjs'
import conversationRoutes, { conversationAdminRoutes } from './routes/conversations.mjs'
import chatViewRoutes, { chatViewAdminRoutes } from './routes/chatView.mjs'
import scanLoginRoutes from './routes/scanLogin.mjs'
import securityRoutes, { securityAdminRoutes } from './routes/security.mjs'
import settingsRoutes, { settingsAdminRoutes } from './routes/settings.mjs'
import signinAdminRoutes from './routes/signinAdmin.mjs'
import smsRoutes from './routes/sms.mjs'
import userRoutes from './routes/user.mjs'
import workspaceRoutes, { workspaceAdminRoutes } from './routes/workspace.mjs'
import youthRoutes, { youthAdminRoutes } from './routes/youth.mjs'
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
  const routeNames = []
  app.addHook('onRoute', (route) => {
    if (route.config?.name) routeNames.push(route.config.name)
  })
  installPipeline(app, { settings, state, unwrapKey: createKeyUnwrapper(settings.privateKeyPem) })
  app.register(fastifyMultipart, { limits: { fileSize: settings.uploadLimitBytes } })
  // The chat service's socket (standin/chat/); larger frames close it.
  app.register(fastifyWebsocket, { options: { maxPayload: settings.chatFrameLimitBytes } })

  const context = { settings, state, origin: () => origin }
  app.register(appRoutes, context)
  app.register(authRoutes, context)
  app.register(smsRoutes, context)
  app.register(scanLoginRoutes, context)
  app.register(userRoutes, context)
  app.register(fileRoutes, context)
  app.register(securityRoutes, context)
  app.register(settingsRoutes, context)
  app.register(profileRoutes, context)
  app.register(reportRoutes, context)
  app.register(notifyRoutes, context)
  app.register(giftRoutes, context)
  app.register(workspaceRoutes, context)
  app.register(youthRoutes, context)
  app.register(conversationRoutes, context)
  app.register(relationRoutes, context)
  app.register(chatViewRoutes, context)
  app.register(emojiRoutes, context)
  app.register(quickPhraseRoutes, context)
  app.register(chatSocketRoutes, context)
  app.register(chatMediaRoutes, context)
  if (settings.admin) {
    app.register(adminRoutes, { ...context, routeNames, prefix: '/__admin' })
    app.register(chatAdminRoutes, { ...context, prefix: '/__admin/chat' })
    app.register(signinAdminRoutes, { ...context, prefix: '/__admin/signin' })
    app.register(securityAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(settingsAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(reportAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(notifyAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(giftAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(youthAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(workspaceAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(conversationAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(relationAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(chatViewAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(emojiAdminRoutes, { ...context, prefix: '/__admin' })
    app.register(quickPhraseAdminRoutes, { ...context, prefix: '/__admin' })
  }

  // `app` is the Fastify instance, for a test's route hooks and in-memory requests.
  return {
    app,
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
