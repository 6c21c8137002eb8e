// Custom emoji: the panel's tabs follow what the account owns and shows, paid packs are
// bought once from the bean balance (once per request id, refused when short), free packs
// are taken without paying, favorites need an owned pack, the images are real PNGs
// matching their hashes, and the admin API reads and grants holdings and adds packs.
import assert from 'node:assert/strict'
import { createHash } from 'node:crypto'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

const call = async (method, path, token, body) => {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: body === undefined ? bearer(token) : { ...bearer(token), 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  return response.json()
}
const buy = (packId, token, requestId) => call('POST', `/app/emoji/store/packs/${packId}/purchase`, token, requestId === undefined ? {} : { requestId })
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
        ['1004', 0, false, false],
      ],
    )
    assert.deepEqual(await call('POST', '/app/emoji/my/panel/packs/1002', token), { code: 403, msg: '请先获取该表情包', data: null })
    await served.admin.gifts.setBalance('demo', 1000)
    assert.equal((await buy('1002', token, 'buy-1002')).msg, '购买成功')
    assert.deepEqual(await buy('1002', token, 'buy-1002-again'), { code: 409, msg: '已拥有该表情包', data: null })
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

  it('takes a paid pack from the bean balance once per request id and refuses it when short', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    const balance = () => served.admin.gifts.balance('demo')
    const owned = async () => (await served.admin.emoji.holdings('demo')).owned
    await served.admin.gifts.setBalance('demo', 899)
    const cases = [
      // [what, pack, request id, answer, balance after, owned after]
      ['no request id for a paid pack', '1002', undefined, { code: 400, msg: '缺少请求编号' }, 899, ['1001']],
      ['a request id with blanks', '1002', 'r 1', { code: 400, msg: '参数 requestId 无效' }, 899, ['1001']],
      ['paid', '1002', 'r-1', { code: 200, msg: '购买成功' }, 299, ['1001', '1002']],
      ['the same request again', '1002', 'r-1', { code: 200, msg: '购买成功' }, 299, ['1001', '1002']],
      ['the request id of another pack', '1003', 'r-1', { code: 409, msg: '该请求编号已用于另一个表情包' }, 299, ['1001', '1002']],
      ['short by one cent', '1003', 'r-2', { code: 500, msg: '金豆余额不足，请先充值' }, 299, ['1001', '1002']],
      ['a free pack asks nothing', '1004', undefined, { code: 200, msg: '领取成功' }, 299, ['1001', '1002', '1004']],
    ]
    for (const [what, pack, requestId, answer, after, holds] of cases) {
      if (what === 'short by one cent') await served.admin.gifts.setBalance('demo', 299)
      const { code, msg } = await buy(pack, token, requestId)
      assert.deepEqual({ code, msg }, answer, what)
      assert.equal(await balance(), after, what)
      assert.deepEqual(await owned(), holds, what)
    }
    // The refused request id is free again once the balance allows it.
    await served.admin.gifts.setBalance('demo', 300)
    assert.equal((await buy('1003', token, 'r-2')).code, 200)
    assert.equal(await balance(), 0)
    const { logs } = await served.admin.wallet.state('demo')
    assert.deepEqual(
      logs.filter((log) => log.bizType === 'emoji_purchase').map((log) => [log.bizId, log.changeCents]),
      [
        ['1003', -300],
        ['1002', -600],
      ],
    )
    assert.deepEqual(
      (await served.admin.emoji.holdings('demo')).purchases.map((purchase) => purchase.packId),
      ['1002', '1003'],
    )
  })

  it('adds a large pack through the admin API, its stickers served as PNGs', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    const { id, stickerCount } = await served.admin.emoji.addPack({ title: '大合集', stickerCount: 400 })
    assert.equal(stickerCount, 400)
    const detail = await data(`/app/emoji/store/packs/${id}`, token)
    assert.equal(detail.stickers.length, 400)
    assert.equal(new Set(detail.stickers.map((sticker) => sticker.url)).size, 400)
    const last = detail.stickers.at(-1)
    const bytes = Buffer.from(await (await fetch(last.url)).arrayBuffer())
    assert.equal(createHash('sha256').update(bytes).digest('hex'), last.fileHash)
    assert.deepEqual(await data(`/app/emoji/asset/${last.id}`, token), last)
    // A reset leaves only the seeded packs.
    await served.admin.reset()
    assert.equal((await call('GET', `/app/emoji/store/packs/${id}`, (await signIn(served.origin, 'demo')).access_token)).code, 404)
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
