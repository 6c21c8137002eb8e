// The workspace shell's routes: staff roles and provider identity per caller, the admin
// grants that change them, and the announcement popup.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()
const asUser = async (username) => bearer((await signIn(served.origin, username)).access_token)
const read = async (path, headers) => (await getJson(served.origin, path, headers)).body

describe('workspace roles', () => {
  it('answers each seeded account its roles and identity', async () => {
    const table = [
      ['demo', { staff: false, roles: [], capabilities: [] }, false],
      [
        'staff',
        {
          staff: true,
          roles: ['ORDER_SERVICE'],
          capabilities: ['ORDER_VIEW', 'ORDER_HANDLE', 'ORDER_QUOTE'],
        },
        false,
      ],
      [
        'hr',
        {
          staff: true,
          roles: ['HR_SERVICE'],
          capabilities: ['HR_VIEW', 'HR_CONTRACT'],
        },
        false,
      ],
      ['provider', { staff: false, roles: [], capabilities: [] }, true],
    ]
    for (const [username, capabilities, provider] of table) {
      const headers = await asUser(username)
      const { staff, roles, capabilities: held } = (await read('/app/staff/capabilities', headers)).data
      assert.deepEqual({ staff, roles, capabilities: held }, capabilities, username)
      assert.equal((await read('/app/provider/identity', headers)).data, provider, username)
    }
  })

  it('grants and revokes through the admin API, for that account only', async () => {
    const demo = await asUser('demo')
    assert.deepEqual(await served.admin.workspace.setRole('demo', 'HR_SERVICE', true), { username: 'demo', roles: ['HR_SERVICE'] })
    assert.deepEqual(await served.admin.workspace.setRole('demo', 'ORDER_SERVICE', true), { username: 'demo', roles: ['ORDER_SERVICE', 'HR_SERVICE'] })
    assert.deepEqual((await read('/app/staff/capabilities', demo)).data.roles, ['ORDER_SERVICE', 'HR_SERVICE'])
    await served.admin.workspace.setRole('demo', 'HR_SERVICE', false)
    assert.deepEqual((await read('/app/staff/capabilities', demo)).data.roles, ['ORDER_SERVICE'])
    assert.deepEqual((await read('/app/staff/capabilities', await asUser('demo2'))).data.roles, [])

    await served.admin.workspace.setProvider('provider', false)
    assert.equal((await read('/app/provider/identity', await asUser('provider'))).data, false)
    await assert.rejects(served.admin.workspace.setRole('nobody', 'HR_SERVICE', true), /404 账号不存在 nobody/)

    // A reset restores the seeded roles.
    await served.admin.reset()
    assert.deepEqual((await read('/app/staff/capabilities', await asUser('demo'))).data.roles, [])
    assert.equal((await read('/app/provider/identity', await asUser('provider'))).data, true)
  })

  it('refuses a caller without a sign-in', async () => {
    for (const path of ['/app/staff/capabilities', '/app/provider/identity', '/app/announcement/popup?platform=desktop']) {
      assert.equal((await read(path, {})).code, 401, path)
    }
  })
})

describe('announcement popup', () => {
  it('answers an empty object without a popup, and the popup of the platform asked for', async () => {
    const headers = await asUser('demo')
    assert.deepEqual((await read('/app/announcement/popup?platform=desktop', headers)).data, {})
    await served.admin.workspace.setAnnouncementPopup({
      id: '7',
      title: '维护通知',
      contentHtml: '<p>今晚维护</p>',
      publishTime: '2026-12-14 20:00:00',
    })
    assert.deepEqual((await read('/app/announcement/popup?platform=desktop', headers)).data, {
      id: '7',
      title: '维护通知',
      contentHtml: '<p>今晚维护</p>',
      publishTime: '2026-12-14 20:00:00',
    })
    assert.deepEqual((await read('/app/announcement/popup?platform=mobile', headers)).data, {})
    await served.admin.workspace.setAnnouncementPopup(null)
    assert.deepEqual((await read('/app/announcement/popup?platform=desktop', headers)).data, {})
  })
})
