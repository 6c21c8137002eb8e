// A stand-in on a loopback port for these tests, and requests sent the way the page sends
// them (a fresh AES key wrapped with the stand-in's RSA key; the body and the answer
// encrypted with it).
import { constants, createPublicKey, publicEncrypt, randomBytes } from 'node:crypto'
import { join } from 'node:path'
import { after, before, beforeEach } from 'node:test'
import { createAdminClient } from '../adminClient.mjs'
import { aesDecrypt, aesEncrypt } from '../crypto.mjs'
import { ensurePrivateKey } from '../keys.mjs'
import { createStandin } from '../server.mjs'
import { REPO_ROOT } from '../settings.mjs'

export const DEMO_PASSWORD = 'test-demo-password'
export const CLIENT_ID = 'quillo-standin-test'

// The tests' own key, made once per checkout beside the stand-in's: a fresh one in every
// test file's process was a fifth of a second of CPU each.
const PRIVATE_KEY_PEM = ensurePrivateKey(join(REPO_ROOT, '.standin', 'test-rsa-private.pem'))
const publicKey = createPublicKey(PRIVATE_KEY_PEM)

// Passwords are digested at scrypt's least cost here: sign-ins are in most tests, and the
// full cost is a wait that checks nothing more.
const TEST_SETTINGS = { privateKeyPem: PRIVATE_KEY_PEM, demoPassword: DEMO_PASSWORD, clientIds: [CLIENT_ID], admin: true, passwordHashCost: 2 }

// `routes` lists "METHOD /pattern" of every route the stand-in registered.
export async function startStandin(options = {}) {
  const standin = createStandin({ ...TEST_SETTINGS, ...options })
  const routes = []
  standin.app.addHook('onRoute', (route) => routes.push(`${route.method} ${route.url}`))
  await standin.listen(0)
  return { standin, origin: standin.origin, admin: createAdminClient(standin.origin), routes }
}

// One stand-in for a test file (or the suite it is called in), reset before each test;
// `served` is filled in once `before` ran.
export function useStandin(options) {
  const served = {}
  before(async () => Object.assign(served, await startStandin(options)))
  after(() => served.standin.close())
  beforeEach(() => served.admin.reset())
  return served
}

// A fresh AES key and its "encrypt-key" header.
function answerKey() {
  const key = Buffer.from(randomBytes(24).toString('base64'))
  const wrapped = publicEncrypt({ key: publicKey, padding: constants.RSA_PKCS1_PADDING }, Buffer.from(key.toString('base64')))
  return { key, headers: { 'encrypt-key': wrapped.toString('base64'), 'response-encrypt': 'request-key' } }
}

// { status, headers, body, encrypted } with the body decrypted when it came encrypted.
async function readAnswer(response, key) {
  const text = await response.text()
  const encrypted = response.headers.get('response-encrypt') === 'request-key'
  return { status: response.status, headers: response.headers, body: JSON.parse(encrypted ? aesDecrypt(key, text) : text), encrypted, text }
}

export const encryptedPost = (origin, path, body, headers = {}) => encryptedSend(origin, 'POST', path, body, headers)

// A POST or PUT whose body and answer are encrypted, as the page sends secrets.
export async function encryptedSend(origin, method, path, body, headers = {}) {
  const { key, headers: keyHeaders } = answerKey()
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', isEncrypt: 'true', ...keyHeaders, ...headers },
    body: JSON.stringify(aesEncrypt(key, JSON.stringify(body))),
  })
  return readAnswer(response, key)
}

// A GET whose answer is asked for encrypted.
export async function encryptedGet(origin, path, headers = {}) {
  const { key, headers: keyHeaders } = answerKey()
  return readAnswer(await fetch(`${origin}${path}`, { headers: { ...keyHeaders, ...headers } }), key)
}

export const loginBody = (username = 'demo', password = DEMO_PASSWORD) => ({
  username,
  password,
  rememberMe: false,
  code: '',
  uuid: '',
  clientId: CLIENT_ID,
  grantType: 'frontendPassword',
})

// The credentials of a password sign-in.
export async function signIn(origin, username, password) {
  const { body } = await encryptedPost(origin, '/auth/login', loginBody(username, password))
  if (body.code !== 200) throw new Error(`sign-in of ${username} refused: ${body.msg}`)
  return body.data
}

export const bearer = (token) => ({ Authorization: `Bearer ${token}` })

export async function getJson(origin, path, headers = {}) {
  const response = await fetch(`${origin}${path}`, { headers })
  return { status: response.status, headers: response.headers, body: await response.json() }
}

// The body of an order the order staff record from an outside channel: a custom 88.80 order
// of game 1 companion in zone 11, with a fresh request id.
export const recordedOrderBody = (extra = {}) => ({
  gameId: '1',
  serviceType: 'COMPANION',
  zoneId: '11',
  custom: true,
  customTitle: '双排开黑 10 局',
  customAmount: '88.80',
  requestId: `cs-${Math.random().toString(36).slice(2)}`,
  quantity: 1,
  externalOrderNo: 'TB-1001',
  externalBuyerRef: '手机尾号 1234',
  ...extra,
})
