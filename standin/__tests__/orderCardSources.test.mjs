// What the chat's order dialog reads besides quotes: a staff member's games and service
// types (order-service staff only), and a provider's own authorizations and packages in
// the operations record's shape.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function get(path, username) {
  const { access_token: token } = await signIn(served.origin, username)
  return (await fetch(`${served.origin}${path}`, { headers: bearer(token) })).json()
}

describe("the order dialog's sources", () => {
  it('gives staff the games and types of their scope, and refuses everyone else', async () => {
    await served.admin.seed({ accounts: [{ username: 'staffer', nickname: '客服小青' }] })
    await served.admin.quotes.setStaff('staffer', { role: true, online: true, scopes: ['1#COACHING', '2#COACHING', '1#COMPANION'] })
    const answer = await get('/app/staff/order/options', 'staffer')
    assert.deepEqual(
      answer.data.games.map((game) => game.gameId),
      ['1', '2'],
    )
    assert.deepEqual(answer.data.serviceTypes, ['COMPANION', 'COACHING'])
    assert.ok(answer.data.games.every((game) => game.gameName))
    assert.equal((await get('/app/staff/order/options', 'demo')).code, 403)
  })

  it("lists a provider's authorizations as active with ids, and packages as listed", async () => {
    await served.admin.market.addProviders([{ username: 'provider', packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }] }])
    const { data } = await get('/app/provider/me', 'provider')
    assert.equal(data.authorizations.length, 1)
    assert.equal(data.authorizations[0].status, 'ACTIVE')
    assert.equal(data.authorizations[0].id, data.packages[0].authorizationId)
    assert.deepEqual([data.packages[0].id !== '', data.packages[0].listed, data.packages[0].vipLocked], [true, true, false])
  })
})
