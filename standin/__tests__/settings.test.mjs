// App settings: what is served before sign-in (the switches encrypted on request), what
// the admin API changes, the update check, content pages, and each user's own feedback.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, encryptedGet, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

const post = async (path, token, body) => {
  const response = await fetch(`${served.origin}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...bearer(token) },
    body: JSON.stringify(body),
  })
  return response.json()
}

describe('app settings before sign-in', () => {
  it('serves the switches without a token, encrypted with the key the request sent', async () => {
    const answer = await encryptedGet(served.origin, '/app/setting/features')
    assert.equal(answer.encrypted, true)
    assert.match(answer.text, /^[A-Za-z0-9+/]+={0,2}$/)
    assert.ok(!answer.text.includes('walletEnabled'))
    const { data } = answer.body
    assert.deepEqual([data.walletEnabled, data.disputeContactHours, data.featureEntitlements.readReceiptEnabled], [true, 24, true])
    assert.deepEqual(
      data.featureEntitlements.rules.map((rule) => [rule.featureCode, rule.canUse]),
      [
        ['online_status', true],
        ['device_model', true],
        ['message_translation', true],
        ['read_receipt', true],
        ['voice_to_text', false],
      ],
    )
    const config = await encryptedGet(served.origin, '/app/setting/imConfig')
    assert.deepEqual([config.encrypted, config.body.data.appId > 0], [true, true])
  })

  it('takes switches and entitlements from the admin API as given, loose values included, and a reset restores them', async () => {
    const entitlements = {
      readReceiptEnabled: 'no',
      rules: [{ featureCode: 'read_receipt', enabled: 'yes', canUse: 1, minVipLevel: '2', deniedReason: '需要会员' }],
    }
    await served.admin.setAppSettings({ features: { starShowEnabled: 0, disputeContactHours: 36.9, featureEntitlements: entitlements } })
    const { data } = (await encryptedGet(served.origin, '/app/setting/features')).body
    assert.deepEqual([data.walletEnabled, data.starShowEnabled, data.disputeContactHours, data.featureEntitlements], [true, 0, 36.9, entitlements])

    await served.admin.setAppSettings({ features: { featureEntitlements: null } })
    assert.equal((await getJson(served.origin, '/app/setting/features')).body.data.featureEntitlements, null)
    await served.admin.reset()
    assert.equal((await getJson(served.origin, '/app/setting/features')).body.data.featureEntitlements.rules.length, 5)
  })

  it('offers a release newer than the client version only', async () => {
    await served.admin.setAppSettings({ update: { latestVersion: '1.10.0', changelogHtml: '<p>新功能</p>', forceUpdate: true } })
    const check = async (query) => (await getJson(served.origin, `/app/setting/checkUpdate?${query}`)).body.data
    for (const [query, hasUpdate] of [
      ['platform=windows&version=1.9.9&channel=v2', true],
      ['platform=windows&version=1.10.0', false],
      ['platform=windows&version=1.10.0-beta.1', false],
      ['platform=windows&version=2.0', false],
      ['platform=windows', false],
    ]) {
      const data = await check(query)
      assert.deepEqual([data.hasUpdate, data.forceUpdate], [hasUpdate, hasUpdate], query)
    }
    const data = await check('platform=windows&version=1.4.3&build=7')
    assert.deepEqual(data, {
      hasUpdate: true,
      forceUpdate: true,
      latestVersion: '1.10.0',
      latestBuild: '',
      updateUrl: 'https://quillo.example/download',
      changelogHtml: '<p>新功能</p>',
    })
  })

  it('serves content pages by key, and two of them as web pages', async () => {
    const page = (await getJson(served.origin, '/app/setting/page?key=privacy_policy&platform=windows')).body
    assert.equal(page.data.title, '隐私政策')
    assert.match(page.data.contentHtml, /^<p>/)
    assert.deepEqual((await getJson(served.origin, '/app/setting/page?key=nothing')).body, { code: 500, msg: '页面不存在', data: null })

    const web = await fetch(`${served.origin}/h5/page/user_agreement`)
    assert.equal(web.headers.get('content-type'), 'text/html;charset=utf-8')
    const html = await web.text()
    assert.match(html, /<title>用户协议<\/title>/)
    assert.ok(!/<script/i.test(html))
  })
})

describe('feedback', () => {
  const submit = (token, body) => post('/app/setting/feedback', token, { platform: 'windows', ...body })
  const list = async (token, query = '') => (await getJson(served.origin, `/app/setting/feedback/list${query}`, bearer(token))).body

  it("keeps each user's feedback to that user, newest first, with the operator's reply", async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const demo2 = (await signIn(served.origin, 'demo2')).access_token
    const images = JSON.stringify(['http://127.0.0.1/files/1/a.png'])
    assert.deepEqual(await submit(demo, { content: ' 第一条 ', contact: 'qq 123', appVersion: '1.4.3', imagesJson: images }), {
      code: 200,
      msg: '反馈已提交',
      data: true,
    })
    await submit(demo, { content: '第二条' })
    await submit(demo2, { content: '别人的' })

    const mine = await list(demo)
    assert.deepEqual(
      mine.data.rows.map(({ content, status, reply }) => [content, status, reply]),
      [
        ['第二条', 'submitted', ''],
        ['第一条', 'submitted', ''],
      ],
    )
    assert.equal(mine.data.total, 2)
    assert.deepEqual(
      (await list(demo, '?pageNum=2&pageSize=1')).data.rows.map((row) => row.content),
      ['第一条'],
    )

    await served.admin.replyFeedback(mine.data.rows[1].id, { status: 'closed', reply: '已修复' })
    assert.deepEqual((await list(demo)).data.rows[1], { ...mine.data.rows[1], status: 'closed', reply: '已修复' })
    assert.deepEqual(
      (await list(demo2)).data.rows.map((row) => row.content),
      ['别人的'],
    )
  })

  it('refuses feedback without a token, without content, with bad pictures or while the channel is closed, and keeps nothing of it', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    assert.equal((await post('/app/setting/feedback', 'nobody', { platform: 'windows', content: 'x' })).code, 401)
    assert.equal((await getJson(served.origin, '/app/setting/feedback/list')).body.code, 401)
    for (const [body, msg] of [
      [{ content: '   ' }, '请填写反馈内容'],
      [{ content: 'x', imagesJson: 'not json' }, '图片格式错误，最多 6 张 http(s) 图片'],
      [{ content: 'x', imagesJson: JSON.stringify(['javascript:alert(1)']) }, '图片格式错误，最多 6 张 http(s) 图片'],
      [{ content: 'x', imagesJson: JSON.stringify(Array(7).fill('https://a.example/1.png')) }, '图片格式错误，最多 6 张 http(s) 图片'],
    ]) {
      assert.deepEqual(await submit(demo, body), { code: 500, msg, data: null }, JSON.stringify(body))
    }
    await served.admin.setAppSettings({ contact: { feedbackDisabled: true, feedbackTips: '维护中，暂停收集反馈' } })
    assert.equal((await submit(demo, { content: 'x' })).msg, '维护中，暂停收集反馈')
    assert.equal((await getJson(served.origin, '/app/setting/contact')).body.data.feedbackDisabled, true)
    assert.equal((await list(demo)).data.total, 0)
  })
})
