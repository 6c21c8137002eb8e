// Business notices: each account's own, the numbers counted from them, read and delete
// for the owner only, and the admin's notices arriving as chat notices too.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function as(username) {
  const { access_token: token } = await signIn(served.origin, username)
  const send = async (path, body) => {
    const response = await fetch(`${served.origin}${path}`, {
      method: 'POST',
      headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...bearer(token) },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    })
    return { status: response.status, ...(await response.json()) }
  }
  return { post: send, get: async (path) => (await getJson(served.origin, path, bearer(token))).body }
}

const accountOf = async (username) => (await served.admin.state()).accounts.find((account) => account.username === username)
const order = (title, extra = {}) => ({ domain: 'ORDER', title, targetType: 'ORDER_DETAIL', targetId: '1', ...extra })

describe('business notices', () => {
  it('counts the seeded notices of each account from the notices themselves', async () => {
    const demo = await as('demo')
    assert.deepEqual((await demo.get('/app/notice/unreadCounts')).data, { total: 3, actionRequired: 1, HR: 0, ORDER: 2, REPORT: 1 })
    assert.deepEqual((await demo.get('/app/notice/domainTotals')).data, { HR: 0, ORDER: 2, REPORT: 1 })
    assert.deepEqual((await (await as('staff')).get('/app/notice/unreadCounts')).data, { total: 0, actionRequired: 0, HR: 0, ORDER: 0, REPORT: 0 })
  })

  it('pages by domain and read state, newest first, with the extra fields as JSON text', async () => {
    const { ids } = await served.admin.notices.add('demo2', [
      { domain: 'HR', title: '入驻审核中', receiverRole: 'APPLICANT', targetType: 'ONBOARDING_PROGRESS', minutesAgo: 5 },
      order('群聊已建立', { receiverRole: 'ORDER_SERVICE', bizNo: 'A1·SO123', targetExtra: { groupChatId: '@TGS#g1' }, actionRequired: true }),
      order('已读的旧订单', { read: true, minutesAgo: 50 }),
    ])
    const demo2 = await as('demo2')
    const page = (query) => demo2.get(`/app/notice/page?${new URLSearchParams(query)}`)
    const all = (await page({ pageNum: '1', pageSize: '20' })).data
    assert.deepEqual([all.total, all.rows.map((row) => row.id)], [3, [ids[1], ids[0], ids[2]]])
    assert.deepEqual(
      { ...all.rows[0], createdAt: typeof all.rows[0].createdAt },
      {
        id: ids[1],
        receiverRole: 'ORDER_SERVICE',
        domain: 'ORDER',
        bizType: '',
        bizId: '',
        bizNo: 'A1·SO123',
        title: '群聊已建立',
        content: '',
        targetType: 'ORDER_DETAIL',
        targetId: '1',
        targetExtraJson: '{"groupChatId":"@TGS#g1"}',
        actionRequired: true,
        read: false,
        createdAt: 'string',
      },
    )
    for (const [query, titles] of [
      [{ domain: 'ORDER' }, ['群聊已建立', '已读的旧订单']],
      [{ readFlag: '0' }, ['群聊已建立', '入驻审核中']],
      [{ domain: 'ORDER', readFlag: '0' }, ['群聊已建立']],
      [{ pageNum: '2', pageSize: '2' }, ['已读的旧订单']],
    ]) {
      assert.deepEqual(
        (await page(query)).data.rows.map((row) => row.title),
        titles,
        JSON.stringify(query),
      )
    }
    assert.equal((await page({ domain: 'GAME' })).msg, '参数 domain 无效')
  })

  it('sends each added notice to the account as a chat notice by the notice sender', async () => {
    const demo2 = await accountOf('demo2')
    const { ids } = await served.admin.notices.add('demo2', [
      order('订单已接单', { content: '大神已接单', bizType: 'ORDER_ACCEPTED' }),
      { domain: 'HR', title: '合同待签' },
    ])
    const sender = (await (await as('demo2')).get('/app/setting/imConfig')).data.businessNoticeSender
    assert.ok(sender)
    const history = await served.admin.chat.messages(demo2.imUserId, `C2C${sender}`)
    const notices = history.map((message) => JSON.parse(message.payload.data))
    assert.deepEqual(
      notices.map(({ schema, noticeId, title, targetType, bizType }) => ({ schema, noticeId, title, targetType, bizType })),
      [
        { schema: 'sarvon.biz.notice.v1', noticeId: ids[0], title: '订单已接单', targetType: 'ORDER_DETAIL', bizType: 'ORDER_ACCEPTED' },
        { schema: 'sarvon.biz.notice.v1', noticeId: ids[1], title: '合同待签', targetType: '', bizType: '' },
      ],
    )
    assert.ok(history.every((message) => message.from === sender))
  })

  it("marks read and deletes only the caller's own notices", async () => {
    const { ids } = await served.admin.notices.add('demo2', [order('一'), order('二', { actionRequired: true }), order('三')])
    const demo = await as('demo')
    const demo2 = await as('demo2')
    const refused = await demo.post(`/app/notice/${ids[0]}/read`)
    assert.deepEqual([refused.code, refused.msg], [404, '通知不存在或已删除'])
    assert.deepEqual(await demo.post('/app/notice/deleteBatch', { ids }), { status: 200, code: 200, msg: '操作成功', data: { deleted: 0 } })
    assert.equal((await demo2.get('/app/notice/unreadCounts')).data.total, 3, "demo's calls left demo2's notices alone")

    assert.equal((await demo2.post(`/app/notice/${ids[1]}/read`)).code, 200)
    assert.deepEqual((await demo2.get('/app/notice/unreadCounts')).data, { total: 2, actionRequired: 0, HR: 0, ORDER: 2, REPORT: 0 })
    assert.equal((await demo2.post('/app/notice/deleteBatch', { ids: [ids[0], ids[2]] })).data.deleted, 2)
    assert.deepEqual((await demo2.get('/app/notice/domainTotals')).data, { HR: 0, ORDER: 1, REPORT: 0 })
    assert.equal((await demo2.post('/app/notice/readAll')).code, 200)
    assert.equal((await demo.get('/app/notice/unreadCounts')).data.total, 3, "readAll reads the caller's own only")
    assert.deepEqual(
      (await served.admin.notices.list('demo2')).map(({ id, read }) => [id, read]),
      [[ids[1], true]],
    )
    const tooMany = Array.from({ length: 101 }, (_, i) => String(i + 1))
    const over = await demo2.post('/app/notice/deleteBatch', { ids: tooMany })
    assert.deepEqual([over.status, over.msg], [400, '参数 ids 无效'])
  })
})
