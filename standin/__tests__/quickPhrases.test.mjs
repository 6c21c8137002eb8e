// Quick phrases: the panel fills the conversation's variables, personal phrases are the
// caller's own (another account's are answered as missing), validated, versioned and
// sorted only as a whole; the admin API reads what an account holds.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function call(method, path, token, body) {
  const headers = bearer(token)
  if (body !== undefined) headers['Content-Type'] = 'application/json'
  const response = await fetch(`${served.origin}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) })
  return response.json()
}

describe('quick phrases', () => {
  it('answers only signed-in callers', async () => {
    assert.equal((await getJson(served.origin, '/app/quick-phrase/panel?conversationType=C2C&peerId=x')).body.code, 401)
  })

  it('fills the variables it knows for the conversation', async () => {
    const demo = await signIn(served.origin, 'demo')
    const peer = await signIn(served.origin, 'demo2')
    const panel = (await call('GET', `/app/quick-phrase/panel?conversationType=C2C&peerId=${peer.im_user_id}`, demo.access_token)).data
    assert.equal(panel.variables['对方昵称'] !== undefined, true)
    assert.equal(panel.variables['订单号'], undefined)
    assert.deepEqual(
      panel.roles.map((role) => role.roleType),
      ['USER'],
    )
    assert.ok(panel.roles[0].platform.some((phrase) => phrase.content.includes('{对方昵称}')))
    const group = (await call('GET', '/app/quick-phrase/panel?conversationType=GROUP&peerId=g1', demo.access_token)).data
    assert.equal(group.variables['对方昵称'], undefined)
  })

  it('keeps personal phrases per account, validated and versioned', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    const refused = [
      [{ roleType: 'USER', content: '   ' }, '请输入快捷语内容或添加图片'],
      [{ roleType: 'USER', content: 'x'.repeat(501) }, null],
      [{ roleType: 'USER', content: 'hi', extra: 1 }, null],
      [{ roleType: 'PROVIDER', content: 'hi' }, '没有这个身份'],
      [{ roleType: 'USER', content: 'hi', imageOssIds: ['123'] }, '图片不存在'],
    ]
    for (const [body, msg] of refused) {
      const answer = await call('POST', '/app/quick-phrase/personal', demo, body)
      assert.notEqual(answer.code, 200, JSON.stringify(body))
      if (msg) assert.equal(answer.msg, msg)
    }
    const first = (await call('POST', '/app/quick-phrase/personal', demo, { roleType: 'USER', content: '{对方昵称}你好' })).data
    const second = (await call('POST', '/app/quick-phrase/personal', demo, { roleType: 'USER', content: '稍等' })).data
    assert.equal(first.version, 1)

    // The other account neither sees, edits nor deletes them.
    assert.equal((await call('PUT', `/app/quick-phrase/personal/${first.id}`, other, { version: 0, content: 'x' })).code, 404)
    assert.equal((await call('DELETE', `/app/quick-phrase/personal/${first.id}`, other)).code, 404)

    const edited = (await call('PUT', `/app/quick-phrase/personal/${first.id}`, demo, { version: 1, content: '你好呀' })).data
    assert.equal(edited.version, 2)
    assert.equal((await call('PUT', `/app/quick-phrase/personal/${first.id}`, demo, { version: 1, content: '旧的' })).code, 409)
    // Version 0: the client knows none, the edit goes through.
    assert.equal((await call('PUT', `/app/quick-phrase/personal/${first.id}`, demo, { version: 0, content: '你好' })).data.version, 3)

    assert.equal((await call('PUT', '/app/quick-phrase/personal/sort', demo, { roleType: 'USER', ids: [second.id] })).code, 400)
    assert.equal((await call('PUT', '/app/quick-phrase/personal/sort', demo, { roleType: 'USER', ids: [second.id, second.id] })).code, 400)
    assert.equal((await call('PUT', '/app/quick-phrase/personal/sort', demo, { roleType: 'USER', ids: [second.id, first.id] })).code, 200)
    assert.deepEqual(
      (await served.admin.quickPhrases('demo')).USER.map((phrase) => phrase.content),
      ['稍等', '你好'],
    )
    assert.equal((await call('DELETE', `/app/quick-phrase/personal/${second.id}`, demo)).code, 200)
    assert.deepEqual(await served.admin.quickPhrases('demo2'), {})
  })
})
