// The stand-in launcher for the page's tests (the run's one key pair), and test
// windows of the client over one shared stand-in "shell store": each window loads
// its own copy of the store when it is made, as a page does, and writes through.
import axios from 'axios'
import { afterAll, beforeAll, beforeEach, inject } from 'vitest'
import { createAdminClient } from '../../standin/adminClient.mjs'
import { createStandin } from '../../standin/server.mjs'
import { BaseUrlManager } from '../api/baseUrlManager.js'
import { createApiClient } from '../api/client.js'
import { createUploadRepository } from '../api/uploadRepository.js'
import { createCurrentUser } from '../session/currentUser.js'

// The socket class for chat tests under Node.
export { WebSocket } from '../../standin/chat/wsClient.mjs'

export const CLIENT_ID = 'quillo-windows-test'
export const DEMO_PASSWORD = 'test-demo-password'

// The run's key pair (test/globalSetup.js).
export const testKeyPair = () => inject('standinKeyPair')

export async function startStandin(options = {}) {
  const standin = createStandin({
    privateKeyPem: testKeyPair().privateKeyPem,
    demoPassword: DEMO_PASSWORD,
    clientIds: [CLIENT_ID],
    admin: true,
    ...options,
  })
  await standin.listen(0)
  return standin
}

// One stand-in for a test file, reset before each test; `env.standin` and `env.admin` are
// set once the file's `beforeAll` ran. With `signedIn`, each test also gets a fresh window
// signed in as the demo account in `env.win`.
export function useStandin({ signedIn = false } = {}) {
  const env = { standin: null, admin: null, win: null }
  beforeAll(async () => {
    env.standin = await startStandin()
    env.admin = createAdminClient(env.standin.origin)
  })
  afterAll(() => env.standin.close())
  beforeEach(async () => {
    await env.admin.reset()
    if (signedIn) {
      env.win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
      await signIn(env.win)
    }
  })
  return env
}

export function createShellStore(entries = {}) {
  return new Map(Object.entries(entries))
}

// One window. `wire` records what crossed the network: [{ config, response }].
// `holdAnswer(config)`: a promise the window waits for once the server answered the
// request and before the client sees the answer (a request kept in flight), or nothing.
export function openWindow(shell, { baseUrls, probeTimeoutMs, now, readSharedValues, holdAnswer } = {}) {
  const copy = new Map(shell)
  const storage = {
    get: (key) => (copy.has(key) ? copy.get(key) : null),
    set: (key, value) => {
      copy.set(key, String(value))
      shell.set(key, String(value))
    },
    remove: (key) => {
      copy.delete(key)
      shell.delete(key)
    },
  }
  const config = { baseUrls, baseUrlProbePath: '/health', rsaPublicKeyBase64: testKeyPair().publicKeyBase64 }
  const baseUrlManager = new BaseUrlManager({ config: () => config, storage, probeTimeoutMs })
  const wire = []
  const httpAdapter = axios.getAdapter('http')
  const notices = []
  const readShared = async (keys) => Object.fromEntries(keys.filter((key) => shell.has(key)).map((key) => [key, shell.get(key)]))
  const adopt = (values) => {
    for (const [key, value] of Object.entries(values)) {
      if (value === null) copy.delete(key)
      else copy.set(key, value)
    }
  }
  const user = createCurrentUser({ storage, adopt, http: async () => client.http, broadcast: () => {} })
  const client = createApiClient({
    credentials: user.credentials,
    config: () => config,
    getClientId: () => CLIENT_ID,
    baseUrlManager,
    readSharedValues: readSharedValues ? (keys) => readSharedValues(keys, readShared) : readShared,
    discardActiveAccountRecord: () => notices.push('directory'),
    now,
    adapter: async (requestConfig) => {
      const entry = { config: requestConfig }
      wire.push(entry)
      try {
        entry.response = await httpAdapter(requestConfig)
        entry.rawData = entry.response.data
        await holdAnswer?.(requestConfig)
        return entry.response
      } catch (error) {
        entry.response = error.response
        throw error
      }
    },
  })
  client.setUnauthorizedHandler(() => notices.push('zq:unauthorized'))
  return { client, http: client.http, user, storage, copy, baseUrlManager, wire, notices, uploads: createUploadRepository(client.http) }
}

// Signs in through the stand-in like the sign-in view does and stores the credentials.
export async function signIn(win, username = 'demo') {
  const response = await win.http.post(
    '/auth/login',
    { username, password: DEMO_PASSWORD, rememberMe: false, code: '', uuid: '', clientId: CLIENT_ID, grantType: 'frontendPassword' },
    { headers: { isEncrypt: 'true' } },
  )
  const data = response.data.data
  win.storage.set('access_token', data.access_token)
  win.storage.set('refresh_token', data.refresh_token)
  win.storage.set('user_sig', data.user_sig)
  win.storage.set('im_user_id', data.im_user_id)
  const info = await win.http.get('/app/user/getInfo')
  win.storage.set('user_info_cache', JSON.stringify(info.data.data))
  win.storage.set('active_user_id', info.data.data.id)
  win.storage.set('last_grant_type', 'frontendPassword')
  win.storage.set('auto_login_enabled', '1')
  win.storage.set('auto_login_user_id', info.data.data.id)
  return data
}

export const SIGN_IN_KEYS = [
  'access_token',
  'refresh_token',
  'user_sig',
  'im_user_id',
  'user_info_cache',
  'last_grant_type',
  'auto_login_enabled',
  'auto_login_user_id',
  'active_user_id',
]
