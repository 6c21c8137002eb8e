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
      await fetch(`${served.origin}/auth/logout`, { method: 'POST', headers: { 'Content-Type': 'application/json', ...bearer(token) }, body: JSON.stringify({ refresh_token: login.body.data.refresh_token }) })
      await fetch(`${served.origin}/nothing/here?secret=1`)
      assert.deepEqual(lines, ['POST /auth/login 200', 'GET /app/user/getInfo 200', 'POST /auth/logout 200', 'GET /nothing/here 404'])
    } finally {
      await served.standin.close()
    }
  })
})
