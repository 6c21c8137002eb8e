// The stand-in marketplace API: envelope {code, msg, data}, bearer tokens with expiry and
// rotation, the line probe, body encryption, CORS, uploads and the seeded demo accounts.
import { createServer } from 'node:http'
import { randomBytes } from 'node:crypto'
import { createAccounts, createTokenStore } from './accounts.mjs'
import { aesDecrypt, aesEncrypt, createKeyUnwrapper } from './crypto.mjs'
import { parseMultipart } from './multipart.mjs'

export const DEFAULT_ALLOWED_ORIGINS = ['app://localhost', 'http://app.localhost', 'http://localhost:5173', 'http://127.0.0.1:5173']
const ALLOWED_HEADERS = 'content-type, clientid, authorization, isencrypt, encrypt-key, response-encrypt'
const JSON_LIMIT_BYTES = 1024 * 1024
const UNAUTHORIZED_MSG = '认证失败，无法访问系统资源'
// Media a browser renders without running anything; svg and xml subtypes can carry script.
const INLINE_FILE_TYPES = /^(image|audio|video)\/[a-z0-9.+-]+$/i
const inlineFileType = (type) => INLINE_FILE_TYPES.test(type) && !/svg|xml/i.test(type)

class HttpFailure extends Error {
  constructor(status, code, msg) {
    super(msg)
    this.status = status
    this.code = code
  }
}

const ok = (data, msg = '操作成功') => ({ code: 200, msg, data })
const fail = (code, msg) => ({ code, msg, data: null })

// JSON with BigInt members written as bare integer literals.
function toJson(value) {
  return JSON.stringify(value, (_, v) => (typeof v === 'bigint' ? `\u0000big:${v}` : v)).replace(/"\\u0000big:(-?\d+)"/g, '$1')
}

// Over the limit the rest is drained unread, so the client still gets its 413 (sent with
// Connection: close).
function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const tooLarge = () => {
      reject(new HttpFailure(413, 413, '请求体过大'))
      req.resume()
    }
    const declared = Number(req.headers['content-length'])
    if (Number.isFinite(declared) && declared > limit) {
      tooLarge()
      return
    }
    const chunks = []
    let size = 0
    const onData = (chunk) => {
      size += chunk.length
      if (size > limit) {
        chunks.length = 0
        req.off('data', onData)
        tooLarge()
        return
      }
      chunks.push(chunk)
    }
    req.on('data', onData)
    req.on('end', () => resolve(Buffer.concat(chunks)))
    req.on('error', reject)
  })
}

function safeFileName(name) {
  const base = String(name ?? '').split(/[\\/]/).pop().replace(/[\u0000-\u001f\u007f"]/g, '').trim()
  return base.slice(0, 120) || 'file'
}

/**
 * options:
 *   privateKeyPem      RSA private key (PEM) matching the page's configured public key
 *   demoPassword       password of the seeded demo accounts
 *   probePath          the line probe's path (default "/health")
 *   clientIds          accepted client ids of sign-in and refresh (empty: any)
 *   accessTtlMs, refreshTtlMs, uploadLimitBytes, allowedOrigins
 *   storedFilesLimitBytes  uploads kept in memory; the oldest go first (default 200 MB)
 *   testHooks          serve the /__standin/ control endpoints
 *   log                one line per request (method, path without query, status)
 *   now                clock in milliseconds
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
    testHooks: false,
    log: false,
    now: () => Date.now(),
    ...options,
  }
  if (!settings.privateKeyPem) throw new Error('standin: a private key is required')
  if (!settings.demoPassword) throw new Error('standin: a demo password is required')
  const unwrapKey = createKeyUnwrapper(settings.privateKeyPem)
  const accounts = createAccounts({ demoPassword: settings.demoPassword })
  const tokens = createTokenStore({ accessTtlMs: settings.accessTtlMs, refreshTtlMs: settings.refreshTtlMs, now: settings.now })
  const files = new Map() // ossId -> { name, type, data }, oldest first
  let storedBytes = 0

  function storeFile(ossId, file) {
    files.set(ossId, file)
    storedBytes += file.data.length
    for (const [oldId, old] of files) {
      if (storedBytes <= settings.storedFilesLimitBytes || oldId === ossId) break
      files.delete(oldId)
      storedBytes -= old.data.length
    }
  }
  const stats = { requests: new Map(), refreshes: 0 }
  // Behaviour switches for tests: how an unauthorized request is answered (HTTP 200 with
  // code 401, or HTTP 401), an HTTP status every refresh fails with (0: none), a delay
  // before a refresh is answered, and refusing every access token, even fresh ones.
  const control = { unauthorizedStatus: 200, refreshFailureStatus: 0, refreshDelayMs: 0, refuseAllTokens: false }
  let origin = ''

  const clientAllowed = (clientId) => settings.clientIds.length === 0 || settings.clientIds.includes(String(clientId ?? ''))

  function userRecord(account) {
    return {
      id: account.id,
      userId: account.id,
      imUserId: account.imUserId,
      username: account.username,
      nickname: account.nickname,
      phonenumber: account.phonenumber,
      sex: account.sex,
      avatar: '',
    }
  }

  function credentials(account, issued) {
    return {
      access_token: issued.accessToken,
      refresh_token: issued.refreshToken,
      expire_in: Math.floor(tokens.accessTtlMs / 1000),
      refresh_expire_in: Math.floor(tokens.refreshTtlMs / 1000),
      user_sig: tokens.userSig(account.imUserId),
      im_user_id: account.imUserId,
    }
  }

  function bearer(ctx) {
    const header = String(ctx.req.headers.authorization ?? '')
    return header.startsWith('Bearer ') ? header.slice(7).trim() : ''
  }

  function requireUser(ctx) {
    const userId = control.refuseAllTokens ? null : tokens.accessUser(bearer(ctx))
    const account = userId === null ? null : accounts.byId(userId)
    if (!account) throw new HttpFailure(control.unauthorizedStatus, 401, UNAUTHORIZED_MSG)
    return account
  }

  async function jsonBody(ctx) {
    const raw = (await readBody(ctx.req, JSON_LIMIT_BYTES)).toString('utf8')
    if (raw.trim() === '') return null
    let parsed
    try {
      parsed = JSON.parse(raw)
    } catch {
      throw new HttpFailure(400, 400, '请求体格式错误')
    }
    if (!ctx.encryptedBody) return parsed
    if (typeof parsed !== 'string' || !ctx.key) throw new HttpFailure(400, 400, '请求解密失败')
    try {
      return JSON.parse(aesDecrypt(ctx.key, parsed))
    } catch {
      throw new HttpFailure(400, 400, '请求解密失败')
    }
  }

  // Sign-in and refresh carry secrets: their bodies must come encrypted.
  async function encryptedJsonBody(ctx) {
    if (!ctx.encryptedBody) throw new HttpFailure(400, 400, '请求体未加密')
    const body = await jsonBody(ctx)
    if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new HttpFailure(400, 400, '请求体格式错误')
    return body
  }

  const routes = new Map()
  const route = (method, path, handler) => routes.set(`${method} ${path}`, handler)

  route('GET', settings.probePath, () => ok({ status: 'up' }))

  route('POST', '/auth/login', async (ctx) => {
    const body = await encryptedJsonBody(ctx)
    if (!clientAllowed(body.clientId)) return fail(500, '客户端不存在')
    if (body.grantType !== 'frontendPassword') return fail(500, '不支持的登录方式')
    const account = accounts.verify(String(body.username ?? '').trim(), body.password)
    if (!account) return fail(500, '账号或密码错误')
    return ok(credentials(account, tokens.issue(account.id)), '登录成功')
  })

  route('POST', '/auth/refresh', async (ctx) => {
    stats.refreshes++
    const body = await encryptedJsonBody(ctx)
    if (control.refreshDelayMs) await new Promise((resolve) => setTimeout(resolve, control.refreshDelayMs))
    if (control.refreshFailureStatus) throw new HttpFailure(control.refreshFailureStatus, control.refreshFailureStatus, '服务繁忙，请稍后再试')
    if (!clientAllowed(body.client_id)) return fail(500, '客户端不存在')
    const rotated = tokens.rotate(String(body.refresh_token ?? ''))
    const account = rotated && accounts.byId(rotated.userId)
    if (!account) throw new HttpFailure(401, 401, '登录状态已失效，请重新登录')
    return ok(credentials(account, rotated))
  })

  route('POST', '/auth/logout', async (ctx) => {
    const body = await jsonBody(ctx)
    tokens.revokeAccess(bearer(ctx))
    if (body && typeof body.refresh_token === 'string') tokens.revokeRefresh(body.refresh_token)
    return ok(null, '退出成功')
  })

  route('GET', '/app/user/getInfo', (ctx) => ok(userRecord(requireUser(ctx))))

  route('POST', '/app/resource/oss/upload', async (ctx) => {
    requireUser(ctx)
    const body = await readBody(ctx.req, settings.uploadLimitBytes)
    let parts
    try {
      parts = parseMultipart(body, ctx.req.headers['content-type'])
    } catch {
      return fail(400, '上传内容格式错误')
    }
    const file = parts.find((part) => part.name === 'file' && part.filename !== null)
    if (!file) return fail(400, '缺少上传文件')
    const ossId = String(BigInt(`0x${randomBytes(7).toString('hex')}`))
    const fileName = safeFileName(file.filename)
    const type = inlineFileType(file.contentType) ? file.contentType : 'application/octet-stream'
    storeFile(ossId, { name: fileName, type, data: file.data })
    return ok({ url: `${origin}/files/${ossId}/${encodeURIComponent(fileName)}`, fileName, ossId }, '上传成功')
  })

  const agreementPage = (title) => () => ({
    html: `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1><p>本地演示服务的示例文本。</p></body></html>`,
  })
  route('GET', '/h5/page/user_agreement', agreementPage('用户协议'))
  route('GET', '/h5/page/privacy_policy', agreementPage('隐私政策'))

  if (settings.testHooks) {
    route('POST', '/__standin/expire-access-tokens', () => (tokens.expireAccessTokens(), ok(null)))
    route('POST', '/__standin/revoke-refresh-tokens', () => (tokens.revokeRefreshTokens(), ok(null)))
    // Answers a signed-in caller's (decrypted) body.
    route('POST', '/__standin/echo', async (ctx) => (requireUser(ctx), ok(await jsonBody(ctx))))
    route('GET', '/__standin/stats', () => ok({ refreshes: stats.refreshes, requests: Object.fromEntries(stats.requests) }))
    route('POST', '/__standin/reset-stats', () => {
      stats.refreshes = 0
      stats.requests.clear()
      return ok(null)
    })
  }

  function corsHeaders(req, res) {
    const requestOrigin = req.headers.origin
    if (!requestOrigin || !settings.allowedOrigins.includes(requestOrigin)) return
    res.setHeader('Access-Control-Allow-Origin', requestOrigin)
    res.setHeader('Vary', 'Origin')
    res.setHeader('Access-Control-Expose-Headers', 'response-encrypt')
  }

  function send(res, ctx, status, envelope) {
    const json = toJson(envelope)
    if (ctx.encryptAnswer && ctx.key) {
      res.writeHead(status, { 'Content-Type': 'text/plain;charset=utf-8', 'response-encrypt': 'request-key' })
      res.end(aesEncrypt(ctx.key, json))
    } else {
      res.writeHead(status, { 'Content-Type': 'application/json;charset=utf-8' })
      res.end(json)
    }
  }

  function serveFile(res, pathname) {
    // Uploaded content is foreign: nothing in it may run on this origin.
    res.setHeader('Content-Security-Policy', "default-src 'none'; sandbox")
    const match = /^\/files\/(\d+)\/[^/]*$/.exec(pathname)
    const file = match && files.get(match[1])
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain;charset=utf-8' })
      res.end('not found')
      return
    }
    const inline = inlineFileType(file.type)
    res.writeHead(200, {
      'Content-Type': inline ? file.type : 'application/octet-stream',
      'Content-Length': file.data.length,
      'X-Content-Type-Options': 'nosniff',
      'Content-Disposition': `${inline ? 'inline' : 'attachment'}; filename*=UTF-8''${encodeURIComponent(file.name)}`,
    })
    res.end(file.data)
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'http://standin.invalid')
    corsHeaders(req, res)
    if (req.method === 'OPTIONS') {
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE, OPTIONS')
      res.setHeader('Access-Control-Allow-Headers', ALLOWED_HEADERS)
      res.setHeader('Access-Control-Max-Age', '600')
      if (req.headers['access-control-request-private-network'] === 'true') res.setHeader('Access-Control-Allow-Private-Network', 'true')
      res.writeHead(204)
      res.end()
      return
    }
    const routeKey = `${req.method} ${url.pathname}`
    stats.requests.set(routeKey, (stats.requests.get(routeKey) ?? 0) + 1)
    if (req.method === 'GET' && url.pathname.startsWith('/files/')) return serveFile(res, url.pathname)

    const ctx = { req, url, key: null, encryptedBody: false, encryptAnswer: false }
    try {
      const wrapped = req.headers['encrypt-key']
      if (wrapped) {
        ctx.key = unwrapKey(wrapped)
        if (!ctx.key) throw new HttpFailure(400, 400, '请求密钥无效')
      }
      const method = req.method.toUpperCase()
      ctx.encryptedBody = String(req.headers.isencrypt ?? '') === 'true' && (method === 'POST' || method === 'PUT') && Number(req.headers['content-length'] ?? 1) > 0
      ctx.encryptAnswer = String(req.headers['response-encrypt'] ?? '').trim().toLowerCase() === 'request-key'
      if (ctx.encryptAnswer && !ctx.key) throw new HttpFailure(400, 400, '请求密钥无效')

      const handler = routes.get(routeKey)
      if (!handler) {
        send(res, ctx, 404, fail(404, '接口不存在'))
        return
      }
      const answer = await handler(ctx)
      if (answer?.html !== undefined) {
        res.writeHead(200, { 'Content-Type': 'text/html;charset=utf-8' })
        res.end(answer.html)
        return
      }
      send(res, ctx, 200, answer)
    } catch (error) {
      // Failures of the request itself go out plain, as the real server answers errors.
      const failure = error instanceof HttpFailure ? error : new HttpFailure(500, 500, '服务器内部错误')
      if (!(error instanceof HttpFailure)) console.error('standin:', error)
      if (res.headersSent) return
      // An unread body is still arriving: this connection carries no further request.
      if (failure.status === 413) res.setHeader('Connection', 'close')
      send(res, { ...ctx, encryptAnswer: false }, failure.status, fail(failure.code, failure.message))
    }
  }

  const server = createServer((req, res) => {
    if (settings.log) res.on('finish', () => console.log(`${req.method} ${new URL(req.url, 'http://x').pathname} ${res.statusCode}`))
    handle(req, res).catch((error) => {
      console.error('standin:', error)
      if (!res.headersSent) res.writeHead(500)
      res.end()
    })
  })

  return {
    server,
    accounts,
    stats,
    control,
    expireAccessTokens: () => tokens.expireAccessTokens(),
    revokeRefreshTokens: () => tokens.revokeRefreshTokens(),
    get origin() {
      return origin
    },
    listen(port = 0, host = '127.0.0.1') {
      return new Promise((resolve, reject) => {
        server.once('error', reject)
        server.listen(port, host, () => {
          server.off('error', reject)
          origin = `http://${host}:${server.address().port}`
          resolve(origin)
        })
      })
    },
    close() {
      return new Promise((resolve) => {
        server.close(() => resolve())
        server.closeAllConnections()
      })
    },
  }
}
