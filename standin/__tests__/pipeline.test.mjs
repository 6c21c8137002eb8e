// What every request goes through: the log line.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedPost, loginBody, startStandin } from './support.mjs'

describe('request log', () => {
  it('writes method, path and status of each request, and nothing it carried', async (t) => {
    const lines = []
    t.mock.method(console, 'log', (line) => lines.push(line))
    const served = await startStandin({ log: true })
    try {
      const login = await encryptedPost(served.origin, '/auth/login', loginBody())
      const token = login.body.data.access_token
      await fetch(`${served.origin}/app/user/getInfo?access_token=${token}`, { headers: bearer(token) })
      await fetch(`${served.origin}/auth/logout`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', ...bearer(token) },
        body: JSON.stringify({ refresh_token: login.body.data.refresh_token }),
      })
      await fetch(`${served.origin}/nothing/here?secret=1`)
      // The scan session's secret, the SMS code and the new password stay out of it too.
      const scan = await fetch(`${served.origin}/app/scanLogin/session`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ clientType: 'desktop', clientName: 'x' }),
      })
      const { sid, secret } = (await scan.json()).data
      await fetch(`${served.origin}/app/scanLogin/status?${new URLSearchParams({ sid, secret })}`)
      await fetch(`${served.origin}/resource/sms/code?phonenumber=13800000001&type=forgot`)
      const { code } = await served.admin.sms.code('13800000001', 'forgot')
      const reset = { phonenumber: '13800000001', smsCode: code, newPassword: 'brand-new-password' }
      const answer = await fetch(`${served.origin}/app/user/security/password/forgot`, {
        method: 'PUT',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(reset),
      })
      assert.equal((await answer.json()).code, 200)
      assert.deepEqual(lines, [
        'POST /auth/login 200',
        'GET /app/user/getInfo 200',
        'POST /auth/logout 200',
        'GET /nothing/here 404',
        'POST /app/scanLogin/session 200',
        'GET /app/scanLogin/status 200',
        'GET /resource/sms/code 200',
        'GET /__admin/sms-codes 200',
        'PUT /app/user/security/password/forgot 200',
      ])
    } finally {
      await served.standin.close()
    }
  })
})
