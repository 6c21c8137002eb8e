// What every request goes through, whatever its route: CORS, the body encryption both
// ways, the envelope for answers and failures (schema failures name the field), request
// counts, the failure switches and the log line.
import { createRequire } from 'node:module'
import { aesDecrypt, aesEncrypt } from './crypto.mjs'
import { registerAtoms } from './schema.mjs'
import { BUSY_MSG, Refusal, badRequest, fail, fieldMessage, httpRefusal, tooLarge, toJson } from './envelope.mjs'

const ALLOWED_HEADERS = 'content-type, clientid, authorization, isencrypt, encrypt-key, response-encrypt, x-im-user-id, x-im-user-sig, range'
const JSON_LIMIT_BYTES = 1024 * 1024

// Fastify's own validator compiler (Ajv), taken from where Fastify takes it.
const fastifyRequire = createRequire(createRequire(import.meta.url).resolve('fastify'))
const buildAjvValidator = fastifyRequire('@fastify/ajv-compiler')()

// Each schema is compiled by that compiler on its route's first request rather than all
// of them as the server starts: compiling the few hundred routes' schemas was most of a
// start, and a test or a run uses a handful of them. Fastify reads a failure's errors off
// the function it was given.
function buildLazyValidator(externalSchemas, ajvOptions) {
  const compile = buildAjvValidator(externalSchemas, ajvOptions)
  return (route) => {
    let validate = null
    const lazy = (data) => {
      validate ??= compile(route)
      const valid = validate(data)
      lazy.errors = validate.errors
      return valid
    }
    return lazy
  }
}

export const serverOptions = {
  logger: false,
  bodyLimit: JSON_LIMIT_BYTES,
  exposeHeadRoutes: false,
  // Stored file names are up to 120 characters, percent-encoded in the path.
  routerOptions: { maxParamLength: 2048 },
  forceCloseConnections: true,
  // A wrong type is refused, never converted, and unknown members are refused where a
  // schema says so rather than dropped. Query values therefore stay text: give them
  // patterns, not numeric types.
  ajv: { customOptions: { coerceTypes: false, removeAdditional: false, useDefaults: false, allErrors: false } },
  schemaController: { compilersFactory: { buildValidator: buildLazyValidator } },
  // A path that does not decode: answered before any hook runs.
  frameworkErrors: (error, request, reply) => {
    reply.code(400).type('application/json;charset=utf-8').send(fail(400, '请求地址无效'))
  },
}

// "accounts[0].username" for an instance path "/accounts/0" and a member "username"; the
// request part itself ("body", "query") when the failure is about the whole of it.
function fieldName(instancePath, member, dataVar) {
  const segments = instancePath
    .split('/')
    .slice(1)
    .map((segment) => segment.replace(/~1/g, '/').replace(/~0/g, '~'))
  if (member !== undefined) segments.push(member)
  if (segments.length === 0) return dataVar === 'querystring' ? 'query' : dataVar
  return segments.reduce((name, segment) => (/^\d+$/.test(segment) ? `${name}[${segment}]` : name ? `${name}.${segment}` : segment), '')
}

export function schemaErrorMessage([error], dataVar) {
  const { instancePath, keyword, params } = error
  if (keyword === 'required') return fieldMessage.missing(fieldName(instancePath, params.missingProperty, dataVar))
  if (keyword === 'additionalProperties') return fieldMessage.extra(fieldName(instancePath, params.additionalProperty, dataVar))
  if (keyword === 'type') return fieldMessage.type(fieldName(instancePath, undefined, dataVar), String(params.type).split(',').join('/'))
  return fieldMessage.invalid(fieldName(instancePath, undefined, dataVar))
}

// Request bodies are JSON whatever their declared type, as the real server reads them;
// an empty body is none.
function parseJsonText(request, text, done) {
  if (text.trim() === '') return done(null, undefined)
  try {
    done(null, JSON.parse(text))
  } catch {
    done(badRequest('请求体格式错误'), undefined)
  }
}

function decryptedBody(request) {
  if (typeof request.body !== 'string' || !request.aesKey) throw badRequest('请求解密失败')
  try {
    return JSON.parse(aesDecrypt(request.aesKey, request.body))
  } catch {
    throw badRequest('请求解密失败')
  }
}

// Turns any failure into the envelope, with the status the client reads. Failures go out
// plain, as the real server answers errors.
function failureOf(error) {
  if (error instanceof Refusal) return error
  if (error.validation) return badRequest(error.message)
  if (error.code === 'FST_ERR_CTP_BODY_TOO_LARGE') return tooLarge()
  if (error.code === 'FST_ERR_CTP_INVALID_MEDIA_TYPE') return httpRefusal(415, '请求体缺少 Content-Type')
  if (error.statusCode >= 400 && error.statusCode < 500) return httpRefusal(error.statusCode, '请求格式错误')
  console.error('standin:', error)
  return httpRefusal(500, '服务器内部错误')
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// How much of a refused body is read and discarded before the refusal goes out. A client
// that is still sending when the connection closes sees a reset, not the answer; past this
// bound the connection closes anyway, so an endless body cannot hold it.
export const DISCARD_LIMIT_BYTES = 512 * 1024 * 1024

// Resolves once the request's body has been read to its end (or the client went away),
// or once `limit` more bytes were discarded.
export function discardRest(raw, limit = DISCARD_LIMIT_BYTES) {
  if (raw.readableEnded || raw.destroyed) return Promise.resolve()
  return new Promise((resolve) => {
    let read = 0
    const done = () => {
      raw.off('data', count).off('end', done).off('close', done).off('error', done)
      resolve()
    }
    const count = (chunk) => {
      read += chunk.length
      if (read > limit) done()
    }
    raw.on('data', count).on('end', done).on('close', done).on('error', done)
    raw.resume()
  })
}

/**
 * Route options the pipeline reads from `config` (route.mjs writes them):
 *   name       the route's name in the admin API's failure switches
 *   encrypted  the body must come encrypted (it carries secrets)
 *   signedIn   the caller's account goes on the request; without a valid token, refused
 */
export function installPipeline(app, { settings, state, unwrapKey }) {
  app.decorateRequest('aesKey', null)
  app.decorateRequest('encryptedBody', false)
  app.decorateRequest('encryptAnswer', false)
  app.decorateRequest('plainAnswer', false)
  app.decorateRequest('lostAnswer', null)
  app.decorateRequest('account', null)

  app.removeAllContentTypeParsers()
  app.addContentTypeParser('*', { parseAs: 'string' }, parseJsonText)
  app.setReplySerializer(toJson)
  app.setSchemaErrorFormatter((errors, dataVar) => new Error(schemaErrorMessage(errors, dataVar)))
  registerAtoms(app)

  app.options('*', (request, reply) => {
    reply.header('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE, OPTIONS')
    reply.header('Access-Control-Allow-Headers', ALLOWED_HEADERS)
    reply.header('Access-Control-Max-Age', '600')
    if (request.headers['access-control-request-private-network'] === 'true') reply.header('Access-Control-Allow-Private-Network', 'true')
    reply.code(204).send()
  })

  app.addHook('onRequest', async (request, reply) => {
    const origin = request.headers.origin
    // Every answer varies with the origin, also one to a request without it: a page's
    // cache would otherwise hand a picture an <img> loaded to a later fetch() of it,
    // without the header that fetch needs.
    reply.header('Vary', 'Origin')
    if (origin && settings.allowedOrigins.includes(origin)) {
      reply.header('Access-Control-Allow-Origin', origin)
      reply.header('Access-Control-Expose-Headers', 'response-encrypt')
    }
    if (request.method === 'OPTIONS') return
    state.stats.count(request.method, request.routeOptions.url)

    const wrapped = request.headers['encrypt-key']
    if (wrapped) {
      request.aesKey = unwrapKey(wrapped)
      if (!request.aesKey) throw badRequest('请求密钥无效')
    }
    const method = request.method
    request.encryptedBody =
      String(request.headers.isencrypt ?? '') === 'true' && (method === 'POST' || method === 'PUT') && Number(request.headers['content-length'] ?? 1) > 0
    request.encryptAnswer =
      String(request.headers['response-encrypt'] ?? '')
        .trim()
        .toLowerCase() === 'request-key'
    if (request.encryptAnswer && !request.aesKey) throw badRequest('请求密钥无效')
  })

  // Before validation, so the schemas check what was sent, not its ciphertext.
  app.addHook('preValidation', async (request) => {
    if (request.is404) return
    if (request.encryptedBody && !request.isMultipart()) request.body = decryptedBody(request)
    else if (request.routeOptions.config.encrypted) throw badRequest('请求体未加密')
  })

  app.addHook('preHandler', async (request, reply) => {
    const name = request.routeOptions.config.name
    const fault = state.faults.get(name)
    if (!fault) return
    if (fault.lose) {
      // The work goes ahead; only its answer is lost (onSend).
      request.lostAnswer = { mode: fault.lose, delayMs: fault.delayMs ?? 0 }
      const left = (fault.count ?? 1) - 1
      if (left > 0) state.faults.set(name, { ...fault, count: left })
      else state.faults.delete(name)
      return
    }
    if (fault.delayMs) await sleep(fault.delayMs)
    if (fault.status) throw httpRefusal(fault.status, fault.msg ?? BUSY_MSG, fault.code ?? fault.status)
    if (fault.code !== undefined || fault.msg !== undefined) return reply.send(fail(fault.code ?? 500, fault.msg ?? BUSY_MSG))
  })

  // After validation, as the real server orders it: a malformed request is answered 400
  // naming the field whether or not its token is valid.
  app.addHook('preHandler', async (request) => {
    if (request.routeOptions.config.signedIn) request.account = state.user(request.headers.authorization)
  })

  app.addHook('onSend', async (request, reply, payload) => {
    if (request.lostAnswer?.mode === 'drop') {
      request.raw.socket?.destroy()
      return payload
    }
    if (request.lostAnswer?.mode === 'delay') await sleep(request.lostAnswer.delayMs)
    if (!String(reply.getHeader('content-type') ?? '').startsWith('application/json')) return payload
    if (request.encryptAnswer && request.aesKey && !request.plainAnswer) {
      reply.header('Content-Type', 'text/plain;charset=utf-8')
      reply.header('response-encrypt', 'request-key')
      return aesEncrypt(request.aesKey, payload)
    }
    reply.header('Content-Type', 'application/json;charset=utf-8')
    return payload
  })

  if (settings.log) {
    // Method, path and status only: never a query, a header or a body, which carry secrets.
    app.addHook('onResponse', async (request, reply) => {
      console.log(`${request.method} ${new URL(request.url, 'http://standin.invalid').pathname} ${reply.statusCode}`)
    })
  }

  app.setNotFoundHandler((request, reply) => {
    reply.code(404).send(fail(404, '接口不存在'))
  })

  app.setErrorHandler(async (error, request, reply) => {
    const failure = failureOf(error)
    request.plainAnswer = failure.plain === true
    if (failure.status === 413) {
      // The answer waits until the rest of the body is read and discarded, so a client
      // still sending gets the refusal rather than a reset; the connection carries no
      // further request.
      reply.header('Connection', 'close')
      await discardRest(request.raw)
    }
    return reply.code(failure.status).send(fail(failure.code, failure.message))
  })
}
