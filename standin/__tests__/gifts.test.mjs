// Gifts: one debit per request id, refusals that take nothing, one vouched card per
// payment, and the order gift effects of providers.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { signInChat } from './chatClient.mjs'
import { bearer, encryptedSend, signIn, useStandin } from './support.mjs'

const served = useStandin()
const FUND_PASSWORD = '246810'

// Bodies go encrypted, as the page sends every body that carries a secret.
async function call(method, path, token, body) {
  if (body !== undefined) return (await encryptedSend(served.origin, method, path, body, token ? bearer(token) : {})).body
  const response = await fetch(`${served.origin}${path}`, { method, headers: token ? bearer(token) : {} })
  return response.json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token

async function withFundPassword(username, phone) {
  const token = await tokenOf(username)
  assert.equal((await call('GET', '/app/user/security/fundPassword/smsCode', token)).code, 200)
  const { code } = await served.admin.sms.code(phone, 'security_fund_password')
  const set = await call('PUT', '/app/user/security/fundPassword', token, {
    newPassword: FUND_PASSWORD,
    confirmPassword: FUND_PASSWORD,
    smsCode: code,
  })
  assert.equal(set.code, 200, set.msg)
  return token
}

// Chat user ids of the seeded accounts.
const DEMO_IM = 'u1930000000000000001'
const DEMO2_IM = 'u1930000000000000002'

const sendBody = (overrides = {}) => ({
  giftId: '2',
  receiverImUserId: DEMO2_IM,
  scene: 'c2c',
  conversationId: `c2c_${DEMO2_IM}`,
  fundPassword: FUND_PASSWORD,
  requestId: 'req-1',
  ...overrides,
})
const chatMessages = async () => (await (await fetch(`${served.origin}/__admin/chat/state`)).json()).data.messageCount

describe('gifts', () => {
  it('lists the seeded gifts with pictures the stand-in serves', async () => {
    const token = await tokenOf('demo')
    const list = await call('GET', '/app/gift/list', token)
    assert.equal(list.code, 200)
    assert.ok(list.data.length >= 3)
    const first = list.data[0]
    assert.deepEqual(Object.keys(first).sort(), ['assetKind', 'giftCode', 'id', 'name', 'pngUrl', 'priceCents', 'svgaUrl'])
    const picture = await fetch(first.pngUrl)
    assert.equal(picture.status, 200)
    assert.equal(picture.headers.get('content-type'), 'image/png')
    assert.equal((await fetch(`${served.origin}/gift-assets/nothing.png`)).status, 404)
    const rocket = list.data.find((gift) => gift.giftCode === 'rocket')
    assert.equal(rocket.assetKind, 'SVGA')
    const movie = await fetch(rocket.svgaUrl)
    assert.equal(movie.status, 200)
    // A zlib stream: the SVGA 2.x container.
    assert.equal(Buffer.from(await movie.arrayBuffer())[0], 0x78)
    assert.equal((await call('GET', '/app/gift/list')).code, 401)
  })

  it('debits once per request id and leaves the card to the sender', async () => {
    const token = await withFundPassword('demo', '13800000001')
    await served.admin.gifts.setBalance('demo', 5000)
    const before = await chatMessages()

    const first = await call('POST', '/app/gift/send', token, sendBody({ quantity: 2 }))
    assert.equal(first.code, 200, first.msg)
    assert.equal(first.data.totalCents, 1200)
    assert.equal(first.data.giftName, '快乐水')
    const card = JSON.parse(first.data.customElemData)
    assert.equal(card.type, 'zq_gift')
    assert.deepEqual(
      {
        giftNo: card.data.giftNo,
        quantity: card.data.quantity,
        receiver: card.data.receiverImUserId,
      },
      { giftNo: first.data.giftNo, quantity: 2, receiver: DEMO2_IM },
    )
    assert.equal(await served.admin.gifts.balance('demo'), 3800)
    assert.equal(await chatMessages(), before)

    // The same request again (a retry after a lost answer): the first result, no debit.
    const again = await call('POST', '/app/gift/send', token, sendBody({ quantity: 2 }))
    assert.deepEqual(again.data, first.data)
    assert.equal(await served.admin.gifts.balance('demo'), 3800)
    assert.equal(await chatMessages(), before)

    // The request id of another gift is refused; a new request id pays again.
    const reused = await call('POST', '/app/gift/send', token, sendBody({ giftId: '1' }))
    assert.equal(reused.code, 409)
    const second = await call('POST', '/app/gift/send', token, sendBody({ requestId: 'req-2' }))
    assert.equal(second.code, 200)
    assert.notEqual(second.data.giftNo, first.data.giftNo)
    assert.equal(await served.admin.gifts.balance('demo'), 3200)
  })

  it('loses the answers it was told to, still paying once, and answers the repeat', async () => {
    const token = await withFundPassword('demo', '13800000001')
    await served.admin.gifts.setBalance('demo', 5000)
    await served.admin.gifts.loseAnswers('demo', { mode: 'drop', count: 2 })
    // Dropped: no answer at all, yet paid; the repeat under the same id is dropped too.
    for (let i = 0; i < 2; i += 1) await assert.rejects(call('POST', '/app/gift/send', token, sendBody()))
    assert.equal(await served.admin.gifts.balance('demo'), 4400)
    const settled = await call('POST', '/app/gift/send', token, sendBody())
    assert.equal(settled.code, 200, settled.msg)
    assert.equal(await served.admin.gifts.balance('demo'), 4400)

    // Delayed: the answer comes late, once.
    await served.admin.gifts.loseAnswers('demo', { mode: 'delay', delayMs: 300 })
    assert.equal((await call('POST', '/app/gift/send', token, sendBody({ requestId: 'req-late' }))).code, 200)
    assert.equal(await served.admin.gifts.balance('demo'), 3800)

    // A refusal is answered whatever is armed, and leaves the lost answer armed.
    await served.admin.gifts.loseAnswers('demo', { mode: 'drop' })
    assert.equal((await call('POST', '/app/gift/send', token, sendBody({ requestId: 'req-x', fundPassword: '000000' }))).code, 500)
    await assert.rejects(served.admin.gifts.loseAnswers('demo', { mode: 'delay' }))
    await assert.rejects(served.admin.gifts.loseAnswers('nobody', { mode: 'drop' }))
  })

  it('vouches for the card of a paid gift once, in its own conversation', async () => {
    const token = await withFundPassword('demo', '13800000001')
    await served.admin.chat.createGroup({ groupID: 'g-cards', name: '卡片群', type: 'Public', ownerID: DEMO_IM, memberList: [{ userID: DEMO2_IM }] })
    const sender = await signInChat(served.origin, served.admin, DEMO_IM)
    const receiver = await signInChat(served.origin, served.admin, DEMO2_IM)
    try {
      const paid = await call('POST', '/app/gift/send', token, sendBody())
      assert.equal(paid.code, 200, paid.msg)
      const paidInGroup = await call(
        'POST',
        '/app/gift/send',
        token,
        sendBody({ requestId: 'req-g', scene: 'group', groupId: 'g-cards', conversationId: 'group_g-cards' }),
      )
      const balance = await served.admin.gifts.balance('demo')
      assert.equal(balance, 100000 - 2 * 600)

      const card = (data, conversationType = 'C2C', to = DEMO2_IM) => ({
        message: { to, conversationType, type: 'TIMCustomElem', payload: { data, description: '[礼物] 快乐水', extension: '' } },
      })
      const edit = (data, change) => {
        const parsed = JSON.parse(data)
        return JSON.stringify({ ...parsed, data: { ...parsed.data, ...change } })
      }
      const { giftNo: _giftNo, ...unnumbered } = JSON.parse(paidInGroup.data.customElemData).data
      const cases = [
        ['a card of an unpaid gift', card(edit(paid.data.customElemData, { giftNo: 'G-forged' })), ''],
        ['the paid card with another gift in it', card(edit(paid.data.customElemData, { giftName: '皇冠' })), ''],
        ['the paid card with a larger count', card(edit(paid.data.customElemData, { quantity: 9 })), ''],
        ['the paid card in the group', card(paid.data.customElemData, 'GROUP', 'g-cards'), ''],
        ['the paid card', card(paid.data.customElemData), 'administrator'],
        ['the paid card again', card(paid.data.customElemData), ''],
        ['a group card without its number', card(JSON.stringify({ type: 'zq_gift', ver: 1, data: unnumbered }), 'GROUP', 'g-cards'), 'administrator'],
        ['the group card after its payment was claimed', card(paidInGroup.data.customElemData, 'GROUP', 'g-cards'), ''],
      ]
      for (const [label, message, modifier] of cases) {
        const sent = await sender.call('sendMessage', message)
        assert.equal(sent.message.modifier, modifier, label)
        const [received] = await receiver.waitFor('MESSAGE_RECEIVED', (list) => list.some((m) => m.ID === sent.message.ID))
        assert.equal(received.data.find((m) => m.ID === sent.message.ID).modifier, modifier, label)
      }
      assert.equal(await served.admin.gifts.balance('demo'), balance)
    } finally {
      sender.close()
      receiver.close()
    }
  })

  it('refuses payments that must not go ahead and takes nothing', async () => {
    const cases = [
      ['no fund password set yet', null, sendBody(), '请先设置资金密码'],
      ['wrong fund password', FUND_PASSWORD, sendBody({ fundPassword: '135790' }), '资金密码错误'],
      ['not six digits', FUND_PASSWORD, sendBody({ fundPassword: '12ab56' }), '请输入 6 位数字资金密码'],
      ['insufficient balance', FUND_PASSWORD, sendBody({ giftId: '4' }), '金豆余额不足，请先充值'],
      [
        'gift to oneself',
        FUND_PASSWORD,
        sendBody({
          receiverImUserId: DEMO_IM,
          conversationId: `c2c_${DEMO_IM}`,
        }),
        '不能给自己送礼物',
      ],
      ['unknown gift', FUND_PASSWORD, sendBody({ giftId: '99' }), '礼物不存在或已下架'],
      ['conversation of someone else', FUND_PASSWORD, sendBody({ conversationId: 'c2c_u9' }), '会话与收礼人不一致'],
      [
        'group the sender is not in',
        FUND_PASSWORD,
        sendBody({
          scene: 'group',
          groupId: 'nogroup',
          conversationId: 'group_nogroup',
        }),
        '只能给同一群里的成员送礼物',
      ],
    ]
    for (const [label, password, body, message] of cases) {
      await served.admin.reset()
      const token = password ? await withFundPassword('demo', '13800000001') : await tokenOf('demo')
      await served.admin.gifts.setBalance('demo', 10000)
      const before = await chatMessages()
      const answer = await call('POST', '/app/gift/send', token, body)
      assert.equal(answer.msg, message, label)
      assert.notEqual(answer.code, 200, label)
      assert.equal(await served.admin.gifts.balance('demo'), 10000, label)
      assert.equal(await chatMessages(), before, label)
      // A refusal records nothing under the request id: the same id pays once fixed.
      if (label === 'insufficient balance') {
        await served.admin.gifts.setBalance('demo', 200000)
        assert.equal((await call('POST', '/app/gift/send', token, body)).code, 200, label)
        assert.equal(await served.admin.gifts.balance('demo'), 200000 - 131400, label)
      }
    }
  })

  it('rejects malformed bodies by schema', async () => {
    const token = await tokenOf('demo')
    for (const body of [sendBody({ scene: 'broadcast' }), sendBody({ quantity: 0 }), sendBody({ extra: 1 }), { giftId: '1' }]) {
      assert.notEqual((await call('POST', '/app/gift/send', token, body)).code, 200, JSON.stringify(body))
    }
  })

  it('pays an order gift once and queues its effect for the provider until shown', async () => {
    const buyer = await withFundPassword('demo', '13800000001')
    const provider = await tokenOf('demo2')
    await served.admin.gifts.addOrder({
      orderId: '7001',
      buyer: 'demo',
      provider: 'demo2',
      rating: 5,
    })
    await served.admin.gifts.addOrder({
      orderId: '7002',
      buyer: 'demo',
      provider: 'demo2',
      rating: 0,
    })
    const balance = await served.admin.gifts.balance('demo')

    const order = (orderId, requestId) => ({
      orderId,
      giftId: '1',
      requestId,
      fundPassword: FUND_PASSWORD,
    })
    const one = await call('POST', '/app/gift/order/send', buyer, order('7001', 'order-7001-1'))
    assert.equal(one.code, 200, one.msg)
    assert.deepEqual((await call('POST', '/app/gift/order/send', buyer, order('7001', 'order-7001-1'))).data, one.data)
    assert.equal((await call('POST', '/app/gift/order/send', buyer, order('7001', 'order-7001-2'))).msg, '这一单已经送过礼物了')
    assert.equal((await call('POST', '/app/gift/order/send', provider, order('7002', 'x'))).msg, '请先设置资金密码')
    const two = await call('POST', '/app/gift/order/send', buyer, order('7002', 'order-7002-1'))
    assert.equal(await served.admin.gifts.balance('demo'), balance - 200)

    const pending = await call('GET', '/app/gift/order/effects/pending', provider)
    assert.deepEqual(
      pending.data.map((effect) => [effect.giftNo, effect.rating, effect.senderName]),
      [
        [two.data.giftNo, 0, '演示玩家'],
        [one.data.giftNo, 5, '演示玩家'],
      ],
    )
    assert.deepEqual((await call('GET', '/app/gift/order/effects/pending', buyer)).data, [])
    // Only the provider's own effects are marked.
    assert.equal(
      (
        await call('POST', '/app/gift/order/effects/shown', buyer, {
          giftNos: [one.data.giftNo],
        })
      ).data.marked,
      0,
    )
    assert.equal(
      (
        await call('POST', '/app/gift/order/effects/shown', provider, {
          giftNos: [one.data.giftNo, two.data.giftNo],
        })
      ).data.marked,
      2,
    )
    assert.deepEqual((await call('GET', '/app/gift/order/effects/pending', provider)).data, [])
  })

  it('pays a group gift only between members of the group', async () => {
    const token = await withFundPassword('demo', '13800000001')
    await served.admin.chat.createGroup({
      groupID: 'g-gifts',
      name: '送礼群',
      type: 'Public',
      ownerID: DEMO_IM,
      memberList: [{ userID: DEMO2_IM }],
    })
    const answer = await call(
      'POST',
      '/app/gift/send',
      token,
      sendBody({
        scene: 'group',
        groupId: 'g-gifts',
        conversationId: 'group_g-gifts',
      }),
    )
    assert.equal(answer.code, 200, answer.msg)
    assert.equal(await served.admin.gifts.balance('demo'), 100000 - 600)
  })

  it('keeps balances behind the admin API', async () => {
    assert.equal(await served.admin.gifts.balance('demo'), 100000)
    await assert.rejects(served.admin.gifts.setBalance('demo', -1))
    await assert.rejects(served.admin.gifts.balance('nobody'))
  })
})
