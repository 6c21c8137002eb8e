// Custom emoji: the panel's tabs follow what the account owns and shows, paid packs are
// bought once, favorites need an owned pack, the images are real PNGs matching their
// hashes, and the admin API reads and grants holdings.
import assert from 'node:assert/strict'
import { createHash } from 'node:crypto'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

const call = async (method, path, token) => {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: bearer(token),
  })
  return response.json()
}
const data = async (path, token) => (await getJson(served.origin, path, bearer(token))).body.data

describe('custom emoji', () => {
  it('answers only signed-in callers', async () => {
    assert.equal((await getJson(served.origin, '/app/emoji/tabs')).body.code, 401)
  })

  it('buys a paid pack once, which joins the panel and its tabs', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    assert.deepEqual(
      (await data('/app/emoji/tabs', token)).map((tab) => [tab.type, tab.packId ?? '']),
      [
        ['default', ''],
        ['favorite', ''],
        ['pack', '1001'],
      ],
    )
    const store = await data('/app/emoji/store/packs', token)
    assert.deepEqual(
      store.map((pack) => [pack.id, pack.priceCents, pack.purchased, pack.addedToPanel]),
      [
        ['1001', 0, true, true],
        ['1002', 600, false, false],
        ['1003', 300, false, false],
      ],
    )
    assert.deepEqual(await call('POST', '/app/emoji/my/panel/packs/1002', token), { code: 403, msg: '请先获取该表情包', data: null })
    assert.equal((await call('POST', '/app/emoji/store/packs/1002/purchase', token)).msg, '购买成功')
    assert.deepEqual(await call('POST', '/app/emoji/store/packs/1002/purchase', token), { code: 409, msg: '已拥有该表情包', data: null })
    assert.deepEqual(
      (await data('/app/emoji/my/panel/packs', token)).map((pack) => pack.id),
      ['1001', '1002'],
    )
    assert.equal((await call('DELETE', '/app/emoji/my/panel/packs/1001', token)).code, 200)
    assert.deepEqual(
      (await data('/app/emoji/tabs', token)).filter((tab) => tab.type === 'pack').map((tab) => tab.packId),
      ['1002'],
    )
    assert.deepEqual(
      (await data('/app/emoji/my/packs', token)).map((pack) => pack.id),
      ['1001', '1002'],
    )
    const holdings = await served.admin.emoji.holdings('demo')
    assert.deepEqual(
      holdings.purchases.map((purchase) => [purchase.packId, purchase.priceCents]),
      [['1002', 600]],
    )
    // Another account is untouched.
    assert.deepEqual((await served.admin.emoji.holdings('demo2')).owned, ['1001'])
  })

  it('keeps favorites of owned packs only, newest first', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    assert.deepEqual(await call('POST', '/app/emoji/favorite/100301?source=chat', token), { code: 403, msg: '请先获取该表情包', data: null })
    assert.deepEqual(await call('POST', '/app/emoji/favorite/999999', token), {
      code: 404,
      msg: '表情资源不存在',
      data: null,
    })
    await served.admin.emoji.grant('demo', '1003')
    for (const id of ['100101', '100301', '100101']) assert.equal((await call('POST', `/app/emoji/favorite/${id}`, token)).code, 200)
    assert.deepEqual(
      (await data('/app/emoji/favorite/list', token)).map((sticker) => sticker.id),
      ['100301', '100101'],
    )
    assert.equal((await call('DELETE', '/app/emoji/favorite/100301', token)).code, 200)
    assert.deepEqual(await call('DELETE', '/app/emoji/favorite/100301', token), { code: 404, msg: '表情未收藏', data: null })
  })

  it('serves each sticker image as a PNG matching its hash, without a token', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    const detail = await data('/app/emoji/store/packs/1002', token)
    assert.equal(detail.stickers.length, 4)
    const [sticker] = detail.stickers
    assert.deepEqual(await data(`/app/emoji/asset/${sticker.id}`, token), sticker)
    const response = await fetch(sticker.url)
    assert.equal(response.headers.get('content-type'), 'image/png')
    const bytes = Buffer.from(await response.arrayBuffer())
    assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47])
    assert.equal(createHash('sha256').update(bytes).digest('hex'), sticker.fileHash)
    assert.equal((await fetch(`${served.origin}/emoji/files/s99991.png`)).status, 404)
    assert.deepEqual(await call('GET', '/app/emoji/store/packs/4242', token), {
      code: 404,
      msg: '表情包不存在',
      data: null,
    })
  })
})
