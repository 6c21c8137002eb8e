import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function as(username) {
  const { access_token: token } = await signIn(served.origin, username)
  return {
    post: async (path, body) =>
      (
        await fetch(`${served.origin}${path}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', ...bearer(token) },
          body: JSON.stringify(body),
        })
      ).json(),
    put: async (path, body) =>
      (
        await fetch(`${served.origin}${path}`, { method: 'PUT', headers: { 'Content-Type': 'application/json', ...bearer(token) }, body: JSON.stringify(body) })
      ).json(),
    get: async (path) => (await getJson(served.origin, path, bearer(token))).body,
  }
}

const accountOf = async (username) => (await served.admin.state()).accounts.find((account) => account.username === username)

describe('follow relations', () => {
  it('seeds a mutual close friend, a remark and a VIP for the demo account', async () => {
    const held = await served.admin.relations('demo')
    assert.deepEqual(held.mutual, ['demo2', 'provider'])
    assert.deepEqual(held.care, ['demo2'])
    assert.deepEqual(held.remarks, { provider: '阿杰教练' })
    const demo = await as('demo')
    const demo2 = await accountOf('demo2')
    const [record] = (await demo.post('/app/follow/overlay', { imUserIds: [demo2.imUserId, 'nobody'] })).data
    assert.deepEqual([record.username, record.mutual, record.care, record.blocked], ['demo2', true, true, false])
    const user = (await demo.get(`/app/user/query?id=${demo2.imUserId}`)).data
    assert.equal(user.vipLevel, 3)
    assert.match(user.vipIconUrl, /^data:image\/svg\+xml;base64,/)
  })

  it("acts for the caller's account only, under the relation rules", async () => {
    const hr = await accountOf('hr')
    const demo2 = await as('demo2')
    const cases = [
      ['a close friend needs a mutual follow', () => demo2.post('/app/follow/care', { targetUserId: hr.id, care: true }), '互相关注后才能设为密友'],
      ['nobody follows themselves', async () => demo2.post('/app/follow', { targetUserId: (await accountOf('demo2')).id }), '不能对自己操作'],
      ['an unknown user', () => demo2.post('/app/follow', { targetUserId: '42' }), '用户不存在'],
      ['a remark of over 32 characters', () => demo2.put('/app/follow/remark', { targetUserId: hr.id, remark: '长'.repeat(33) }), '备注最多 32 个字'],
    ]
    for (const [name, run, msg] of cases) {
      const answer = await run()
      assert.deepEqual([answer.code, answer.msg], [500, msg], name)
    }
    assert.deepEqual((await served.admin.relations('demo2')).following, ['demo'], 'nothing changed')
    const anonymous = await fetch(`${served.origin}/app/follow`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ targetUserId: hr.id }),
    })
    assert.equal((await anonymous.json()).code, 401)
  })

  it('ends follows and care both ways on a block, and the chat service refuses the blocked peer', async () => {
    const demo = await as('demo')
    const [demoAccount, demo2Account] = [await accountOf('demo'), await accountOf('demo2')]
    const answer = await demo.post('/app/follow/block', { targetUserId: demo2Account.id })
    assert.deepEqual([answer.data.blocked, answer.data.following, answer.data.care], [true, false, false])
    assert.deepEqual((await served.admin.relations('demo2')).following, [])
    const chat = await signInChat(served.origin, served.admin, demo2Account.imUserId)
    try {
      await assert.rejects(chat.call('sendMessage', { conversationType: 'C2C', to: demoAccount.imUserId, type: 'TIMTextElem', payload: { text: 'hi' } }))
    } finally {
      chat.close()
    }
    assert.equal((await demo.post('/app/follow/unblock', { targetUserId: demo2Account.id })).data.blocked, false)
    assert.deepEqual((await served.admin.relations('demo')).blacklist, [])
  })

  it('lists relations in pages', async () => {
    const demo = await as('demo')
    const page = (await demo.get('/app/follow/mutual?pageNum=2&pageSize=1')).data
    assert.deepEqual([page.total, page.rows.map((row) => row.username)], [2, ['provider']])
  })
})

describe('finding people', () => {
  it("answers the public user record and a search by the id others see, with the caller's relation", async () => {
    const demo = await as('demo')
    const provider = await accountOf('provider')
    const user = (await demo.get(`/app/user/query?username=demo2`)).data
    assert.equal(user.username, 'demo2')
    assert.equal(user.bio, '技术陪练，耐心带飞')
    assert.ok(Number.isInteger(user.age) && user.age > 0)
    assert.ok(user.user_level >= 1)
    for (const secret of ['phonenumber', 'address', 'balance']) assert.equal(user[secret], undefined, secret)
    const cases = [
      ['by user name', 'provider', { username: 'provider', remark: '阿杰教练', following: true, isSelf: false }],
      ['by account id', provider.id, { username: 'provider', remark: '阿杰教练', following: true, isSelf: false }],
      ['oneself', 'demo', { username: 'demo', remark: '', following: false, isSelf: true }],
    ]
    for (const [name, id, want] of cases) {
      const found = (await demo.get(`/app/search/users?userId=${encodeURIComponent(id)}`)).data
      assert.deepEqual({ username: found.username, remark: found.remark, following: found.following, isSelf: found.isSelf }, want, name)
    }
    assert.equal((await demo.get('/app/search/users?userId=nobody')).data, null)
  })
})

describe('groups and list badges', () => {
  it('dissolves a group for its owner only', async () => {
    const provider = await as('provider')
    const demo2 = await as('demo2')
    const refused = await demo2.post('/app/group/dissolve', { imGroupId: '@TGS#seedgroup' })
    assert.deepEqual([refused.code, refused.msg], [403, '仅群主可以解散群聊'])
    assert.equal((await provider.post('/app/group/dissolve', { imGroupId: '@TGS#seedgroup' })).code, 200)
    assert.deepEqual((await served.admin.state()).chat.groups, [])
    assert.equal((await provider.post('/app/group/dissolve', { imGroupId: '@TGS#seedgroup' })).msg, '群聊不存在或已解散')
  })

  it('answers waiting consultations to order-service staff only', async () => {
    const demo = await accountOf('demo')
    const staff = await as('staff')
    assert.deepEqual((await staff.get('/app/order-quotes/awaiting-accept')).data, [{ buyerImUserId: demo.imUserId, quoteId: '7001' }])
    assert.equal((await (await as('demo2')).get('/app/order-quotes/awaiting-accept')).code, 403)
    const list = (await staff.get('/app/announcement/list?platform=desktop')).data
    assert.deepEqual(
      list.map((entry) => entry.id),
      ['501', '500'],
    )
    assert.match((await staff.get('/app/announcement/501?platform=desktop')).data.contentHtml, /春季赛事/)
  })

  it('publishes announcements on top, and lists those with a cover as banners', async () => {
    const staff = await as('staff')
    const cover = 'https://cdn.example.test/banner.png'
    const banner = await served.admin.publishAnnouncement({ title: '周年庆', contentHtml: '<p>庆典</p>', coverUrl: cover })
    const plain = await served.admin.publishAnnouncement({ title: '维护通知', contentHtml: '<p>维护</p>' })
    assert.match(banner.publishTime, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    assert.deepEqual(
      (await staff.get('/app/announcement/list?platform=desktop')).data.map((entry) => entry.title),
      ['维护通知', '周年庆', '春季赛事活动开启', '平台服务规则调整说明'],
    )
    assert.deepEqual((await staff.get('/app/announcement/banner?platform=desktop')).data, [{ id: banner.id, title: '周年庆', coverUrl: cover }])
    assert.equal((await staff.get(`/app/announcement/${plain.id}?platform=desktop`)).data.contentHtml, '<p>维护</p>')
  })
})
