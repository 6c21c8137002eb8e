// Message favourites: ids never repeat after a delete, each account sees and deletes only
// its own, counts and the type filter follow the list, and a medium's copy state follows
// the admin's failure switch.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...bearer(token), ...(body ? { 'Content-Type': 'application/json' } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  })
  return response.json()
}
const record = (msgKey, elemType = 1, extra = {}) => ({
  conversationId: 'c2c_demo2',
  msgKey,
  elemType,
  fromUserId: 'demo2',
  msgTime: 1_700_000_000,
  summary: `收藏 ${msgKey}`,
  ...extra,
})
const token = async (username = 'demo') => (await signIn(served.origin, username)).access_token
const add = async (who, ...args) => (await call('POST', '/app/favorite', who, record(...args))).data

describe('message favourites', () => {
  it('never gives a live id again after a delete', async () => {
    const demo = await token()
    const ids = [(await add(demo, 'a')).id, (await add(demo, 'b')).id]
    assert.equal((await call('DELETE', `/app/favorite/${ids[0]}`, demo)).code, 200)
    const third = await add(demo, 'c')
    assert.ok(!ids.includes(third.id), `id ${third.id} repeats`)
    const page = (await call('GET', '/app/favorite/page', demo)).data
    assert.deepEqual(
      page.rows.map((entry) => entry.msgKey),
      ['c', 'b'],
    )
    assert.equal(new Set(page.rows.map((entry) => entry.id)).size, 2)
    assert.deepEqual(await add(demo, 'b'), { duplicated: true, id: ids[1] })
  })

  it('shows and deletes only the caller’s own favourites', async () => {
    const [demo, other] = [await token(), await token('demo2')]
    const { id } = await add(demo, 'mine')
    assert.equal((await call('GET', '/app/favorite/page', other)).data.total, 0)
    assert.deepEqual(await call('DELETE', `/app/favorite/${id}`, other), { code: 404, msg: '收藏不存在', data: null })
    assert.equal((await call('GET', '/app/favorite/counts', demo)).data.total, 1)
    assert.equal((await call('GET', '/app/favorite/counts')).code, 401)
  })

  it('counts by type, filters and pages', async () => {
    const demo = await token()
    for (const [key, type] of [
      ['t1', 1],
      ['i1', 3],
      ['i2', 3],
      ['v1', 5],
      ['f1', 6],
      ['i3', 3],
    ])
      await add(demo, key, type)
    assert.deepEqual((await call('GET', '/app/favorite/counts', demo)).data, { total: 6, text: 1, image: 3, video: 1, file: 1 })
    const images = (await call('GET', '/app/favorite/page?pageNum=2&pageSize=2&elemType=3', demo)).data
    assert.deepEqual([images.total, images.rows.map((entry) => entry.msgKey)], [3, ['i1']])
    assert.equal((await call('GET', '/app/favorite/page?pageNum=0', demo)).code, 400)
    assert.equal((await call('GET', '/app/favorite/page?elemType=2', demo)).code, 400)
  })

  it('copies media unless the copy is switched to fail; text has no copy state', async () => {
    const demo = await token()
    await add(demo, 'pic', 3, { originMediaUrl: 'http://127.0.0.1/a.png' })
    await served.admin.favorites.setCopyFails(true)
    await add(demo, 'file', 6, { originMediaUrl: 'http://127.0.0.1/a.pdf', fileName: 'a.pdf' })
    await add(demo, 'text', 1, { textContent: '你好' })
    const { favorites } = await served.admin.favorites.of('demo')
    assert.deepEqual(
      favorites.map((entry) => [entry.msgKey, entry.transferStatus, entry.mediaUrl, entry.transferFailReason]),
      [
        ['text', undefined, undefined, undefined],
        ['file', '2', '', '源文件已失效，转存失败'],
        ['pic', '1', 'http://127.0.0.1/a.png', ''],
      ],
    )
  })
})
