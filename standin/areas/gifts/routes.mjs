// Gifts: the catalogue, paying for a gift in a chat or after an order review, and the
// order gift effects of providers. A payment is taken once per request id: the same
// request again answers the first result without a second debit. The sender's client
// sends a chat gift's card into the conversation; the chat service marks the first card
// matching an undelivered payment as the service's (see claimCard), so the receiving
// client can tell it from a card a user wrote. Bodies carry the fund password: they come
// encrypted, and nothing here logs a body.
import { YOUTH_GIFT_REFUSAL } from '../youth/state.mjs'
import { incomeIdentity, payRefusal } from '../wallet/service.mjs'
import { route } from '../../route.mjs'
import { readFile } from 'node:fs/promises'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { GIFT_FILES, GIFT_MOVIES } from './state.mjs'
import { rocketMovie } from './svga.mjs'
import { noQuery, recordId } from '../../schema.mjs'

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
export const digits = { type: 'string', pattern: '^[1-9][0-9]{0,9}$' }
const chatId = {
  type: 'string',
  minLength: 1,
  maxLength: 64,
  pattern: '^[A-Za-z0-9_@.-]+$',
}
const requestId = {
  type: 'string',
  minLength: 1,
  maxLength: 64,
  pattern: '^[A-Za-z0-9_.:-]+$',
}
const secret = { type: 'string', maxLength: 32 }

const sendBody = {
  type: 'object',
  required: ['giftId', 'receiverImUserId', 'scene', 'fundPassword', 'requestId'],
  properties: {
    giftId: { anyOf: [digits, { type: 'integer', minimum: 1 }] },
    receiverImUserId: chatId,
    scene: { enum: ['c2c', 'group'] },
    quantity: { type: 'integer', minimum: 1, maximum: 99 },
    fundPassword: secret,
    requestId,
    conversationId: { type: 'string', maxLength: 80 },
    groupId: chatId,
  },
  additionalProperties: false,
}

const orderSendBody = {
  type: 'object',
  required: ['orderId', 'giftId', 'requestId', 'fundPassword'],
  properties: {
    orderId: {
      anyOf: [recordId, { type: 'integer', minimum: 1 }],
    },
    giftId: { anyOf: [digits, { type: 'integer', minimum: 1 }] },
    requestId,
    fundPassword: secret,
  },
  additionalProperties: false,
}

const shownBody = {
  type: 'object',
  required: ['giftNos'],
  properties: {
    giftNos: {
      type: 'array',
      minItems: 1,
      maxItems: 100,
      items: { type: 'string', minLength: 1, maxLength: 64 },
    },
  },
  additionalProperties: false,
}

const assetParams = { type: 'object', properties: { name: { type: 'string', pattern: '^[a-z]+\\.(png|svga)$' } } }

export const giftAssetUrl = (origin, file) => `${origin}/gift-assets/${file}`

// The gift card payload text the chat shows and the receiver's client plays.
function giftCard(origin, gift, { giftNo, quantity, senderName, receiverImUserId }) {
  return JSON.stringify({
    type: 'zq_gift',
    ver: 1,
    data: {
      giftNo,
      giftName: gift.name,
      quantity,
      senderName,
      receiverImUserId,
      pngOssId: giftAssetUrl(origin, gift.file),
      svgaOssId: gift.movie ? giftAssetUrl(origin, gift.movie) : '',
    },
  })
}

// What the order gift reads of a service order: only its buyer, once reviewed, may send
// one gift to its provider.
function giftableServiceOrder(order, account) {
  if (order.buyerId !== String(account.id)) return null
  if (!order.reviewed) return { refusal: '评价后才能给大神送礼物' }
  return order
}

export default async function giftRoutes(app, { state, origin }) {
  const gifts = state.gifts

  // The refusal of a payment that must not go ahead, else null. Checked in this order so
  // that nothing about earlier payments is told to a caller without the password.
  function refusal(account, password) {
    // Youth mode bars gifts whatever the client shows.
    if (state.youth.restricted(account)) return YOUTH_GIFT_REFUSAL
    return payRefusal(state, account, password)
  }

  // The earlier answer of this request id; a request id used for another gift is refused.
  function repeated(account, id, fingerprint) {
    const earlier = gifts.earlier(account, id)
    if (!earlier) return null
    return earlier.fingerprint === fingerprint ? ok(earlier.result) : fail(409, '该请求编号已用于另一份礼物')
  }

  // A payment's answer as the admin API may have it lost: the payment stands either way.
  async function answer(account, envelope, request, reply) {
    const lost = gifts.takeLostAnswer(account)
    if (!lost) return envelope
    if (lost.mode === 'drop') {
      reply.hijack()
      request.raw.socket?.destroy()
      return reply
    }
    await sleep(lost.delayMs)
    return envelope
  }

  // A receiver with an income account (provider or order customer service) earns the gift's
  // value there, locked for the rules' hold days.
  function creditReceiver(receiver, cents) {
    if (!incomeIdentity(state, receiver)) return
    const holdDays = state.wallet.rules().giftHoldDays
    state.wallet.creditIncome(receiver, {
      changeCents: cents,
      bizType: 'gift_receive',
      title: '收到礼物',
      releaseAt: state.now() + holdDays * 24 * 3600 * 1000,
    })
  }

  const wireGift = (gift) => ({
    id: gift.id,
    giftCode: gift.giftCode,
    name: gift.name,
    pngUrl: giftAssetUrl(origin(), gift.file),
    svgaUrl: gift.movie ? giftAssetUrl(origin(), gift.movie) : '',
    assetKind: gift.movie ? 'SVGA' : 'PNG',
    priceCents: gift.priceCents,
  })

  app.get('/app/gift/list', route('gift.list', { querystring: noQuery }), async () => ok(gifts.catalogue().map(wireGift)))

  let movie = null
  app.get('/gift-assets/:name', { schema: { params: assetParams } }, async (request, reply) => {
    const { name } = request.params
    reply.header('Cache-Control', 'public, max-age=86400')
    if (GIFT_MOVIES.has(name)) {
      movie ??= rocketMovie()
      return reply.header('Content-Type', 'application/octet-stream').send(movie)
    }
    if (!GIFT_FILES.has(name)) return reply.code(404).send(fail(404, '文件不存在'))
    return reply.header('Content-Type', 'image/png').send(await readFile(new URL(`../../data/gifts/${name}`, import.meta.url)))
  })

  app.post('/app/gift/send', route('gift.send', { body: sendBody }, { encrypted: true }), async (request, reply) => {
    const { account } = request
    const body = request.body
    const quantity = body.quantity ?? 1
    const receiverIm = body.receiverImUserId
    const refused = refusal(account, body.fundPassword)
    if (refused) throw new Refusal(500, refused)
    const fingerprint = JSON.stringify(['chat', String(body.giftId), receiverIm, body.scene, quantity, body.groupId ?? ''])
    const earlier = repeated(account, body.requestId, fingerprint)
    if (earlier) return earlier.code === 200 ? answer(account, earlier, request, reply) : earlier

    const gift = gifts.giftById(body.giftId)
    if (!gift) throw new Refusal(500, '礼物不存在或已下架')
    const receiver = state.accounts.list().find((candidate) => candidate.imUserId === receiverIm) ?? null
    if (!receiver) throw new Refusal(500, '收礼人不存在')
    if (receiver.id === account.id) throw new Refusal(500, '不能给自己送礼物')
    if (body.scene === 'group') {
      if (!body.groupId) throw new Refusal(500, '缺少群组')
      if (!state.chat.admin.isGroupMember(body.groupId, account.imUserId) || !state.chat.admin.isGroupMember(body.groupId, receiverIm)) {
        throw new Refusal(500, '只能给同一群里的成员送礼物')
      }
    }
    const expected = body.scene === 'group' ? `group_${body.groupId}` : `c2c_${receiverIm}`
    if (body.conversationId !== undefined && body.conversationId !== expected) throw new Refusal(500, '会话与收礼人不一致')
    const totalCents = gift.priceCents * quantity
    if (gifts.balance(account) < totalCents) throw new Refusal(500, '金豆余额不足，请先充值')

    const result = gifts.pay(account, body.requestId, fingerprint, totalCents, (giftNo) => ({
      giftNo,
      giftName: gift.name,
      totalCents,
      customElemData: giftCard(origin(), gift, {
        giftNo,
        quantity,
        senderName: account.nickname,
        receiverImUserId: receiverIm,
      }),
    }))
    creditReceiver(receiver, totalCents)
    // The sender's client delivers the card; the chat service vouches for it once.
    gifts.addChatGift(account, {
      giftNo: result.giftNo,
      conversationType: body.scene === 'group' ? 'GROUP' : 'C2C',
      to: body.scene === 'group' ? body.groupId : receiverIm,
      customElemData: result.customElemData,
    })
    return answer(account, ok(result, '礼物已送出'), request, reply)
  })

  app.post('/app/gift/order/send', route('gift.orderSend', { body: orderSendBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const body = request.body
    const orderId = String(body.orderId)
    const refused = refusal(account, body.fundPassword)
    if (refused) throw new Refusal(500, refused)
    const fingerprint = JSON.stringify(['order', orderId, String(body.giftId)])
    const earlier = repeated(account, body.requestId, fingerprint)
    if (earlier) return earlier

    // A service order first; the gift store's own orders stay for older seeds.
    const serviceOrder = state.serviceOrders.find(orderId)
    const order = serviceOrder ? giftableServiceOrder(serviceOrder, account) : gifts.order(orderId)
    if (order?.refusal) throw new Refusal(500, order.refusal)
    if (!order || order.buyerId !== String(account.id)) throw new Refusal(500, '订单不存在')
    if (order.giftNo) throw new Refusal(500, '这一单已经送过礼物了')
    const gift = gifts.giftById(body.giftId)
    if (!gift) throw new Refusal(500, '礼物不存在或已下架')
    const provider = serviceOrder ? state.accounts.byKey(order.providerId ?? '') : state.accounts.byId(order.providerId)
    if (!provider) throw new Refusal(500, '收礼人不存在')
    if (gifts.balance(account) < gift.priceCents) throw new Refusal(500, '金豆余额不足，请先充值')

    const result = gifts.pay(account, body.requestId, fingerprint, gift.priceCents, (giftNo) => ({
      giftNo,
      giftName: gift.name,
      totalCents: gift.priceCents,
      customElemData: giftCard(origin(), gift, {
        giftNo,
        quantity: 1,
        senderName: account.nickname,
        receiverImUserId: provider.imUserId,
      }),
    }))
    if (serviceOrder) state.serviceOrders.markGifted(serviceOrder, { giftNo: result.giftNo, giftName: gift.name, cents: gift.priceCents })
    else gifts.markOrderGifted(orderId, result.giftNo)
    creditReceiver(provider, gift.priceCents)
    gifts.addEffect(provider, {
      giftNo: result.giftNo,
      senderName: account.nickname,
      rating: order.rating,
      customElemData: result.customElemData,
    })
    return ok(result, '礼物已送出')
  })

  app.get('/app/gift/order/effects/pending', route('gift.orderEffectsPending', { querystring: noQuery }), async (request) =>
    ok(
      gifts.pendingEffects(request.account).map(({ giftNo, senderName, rating, customElemData }) => ({
        giftNo,
        senderName,
        rating,
        customElemData,
      })),
    ),
  )

  app.post('/app/gift/order/effects/shown', route('gift.orderEffectsShown', { body: shownBody }), async (request) =>
    ok({ marked: gifts.markShown(request.account, request.body.giftNos) }),
  )
}
