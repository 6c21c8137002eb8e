// Sign-in, token refresh (rotating) and sign-out.
import { StandinError, fail, ok } from '../envelope.mjs'
import { bearerToken } from '../state.mjs'

const text = { type: 'string' }

// One body for every grant type the client sends; only the password grant signs in here.
const loginBody = {
  type: 'object',
  required: ['clientId', 'grantType'],
  properties: {
    clientId: text,
    grantType: text,
    username: text,
    password: text,
    rememberMe: { type: 'boolean' },
    code: text,
    uuid: text,
    phonenumber: text,
    smsCode: text,
    sid: text,
    secret: text,
  },
  additionalProperties: false,
  if: { required: ['grantType'], properties: { grantType: { const: 'frontendPassword' } } },
  then: { required: ['username', 'password'] },
}

const refreshBody = {
  type: 'object',
  required: ['refresh_token', 'client_id'],
  properties: { refresh_token: text, client_id: text },
  additionalProperties: false,
}

// The client posts no body when it holds no refresh token.
const logoutBody = {
  type: ['object', 'null'],
  properties: { refresh_token: text },
  additionalProperties: false,
}

export default async function authRoutes(app, { settings, state }) {
  const clientAllowed = (clientId) => settings.clientIds.length === 0 || settings.clientIds.includes(clientId)

  function credentials(account, issued) {
    return {
      access_token: issued.accessToken,
      refresh_token: issued.refreshToken,
      expire_in: Math.floor(state.tokens.accessTtlMs / 1000),
      refresh_expire_in: Math.floor(state.tokens.refreshTtlMs / 1000),
      user_sig: state.chat.admin.issueSig(account.imUserId),
      im_user_id: account.imUserId,
    }
  }

  app.post('/auth/login', { config: { name: 'auth.login', encrypted: true }, schema: { body: loginBody } }, async (request) => {
    const body = request.body
    if (!clientAllowed(body.clientId)) return fail(500, '客户端不存在')
    if (body.grantType !== 'frontendPassword') return fail(500, '不支持的登录方式')
    const account = state.accounts.verify(body.username.trim(), body.password)
    if (!account) return fail(500, '账号或密码错误')
    return ok(credentials(account, state.tokens.issue(account.id)), '登录成功')
  })

  app.post('/auth/refresh', { config: { name: 'auth.refresh', encrypted: true }, schema: { body: refreshBody } }, async (request) => {
    const body = request.body
    if (!clientAllowed(body.client_id)) return fail(500, '客户端不存在')
    const rotated = state.tokens.rotate(body.refresh_token)
    const account = rotated && state.accounts.byId(rotated.userId)
    if (!account) throw new StandinError(401, '登录状态已失效，请重新登录')
    return ok(credentials(account, rotated))
  })

  app.post('/auth/logout', { config: { name: 'auth.logout' }, schema: { body: logoutBody } }, async (request) => {
    state.tokens.revokeAccess(bearerToken(request.headers.authorization))
    if (request.body?.refresh_token) state.tokens.revokeRefresh(request.body.refresh_token)
    return ok(null, '退出成功')
  })
}
