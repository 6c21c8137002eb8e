// Gifts: the catalogue, payments from each account's consumption account in the wallet
// ledger, the paid gifts by request id (so a repeated request is answered from the first payment, never paid
// twice), the order gifts and the order gift effects waiting for their providers.
// The seeded gifts' pictures are committed PNGs under data/gifts/; the rocket also
// plays an SVGA movie the stand-in writes itself (svga.mjs). The gift routes serve both.

export const GIFT_CATALOGUE = Object.freeze([
  { id: '1', giftCode: 'rose', name: '玫瑰', file: 'rose.png', movie: '', priceCents: 100 },
  { id: '2', giftCode: 'cola', name: '快乐水', file: 'cola.png', movie: '', priceCents: 600 },
  { id: '3', giftCode: 'rocket', name: '火箭', file: 'rocket.png', movie: 'rocket.svga', priceCents: 52000 },
  { id: '4', giftCode: 'crown', name: '皇冠', file: 'crown.png', movie: '', priceCents: 131400 },
])

export const GIFT_FILES = new Set(GIFT_CATALOGUE.map((gift) => gift.file))
export const GIFT_MOVIES = new Set(GIFT_CATALOGUE.map((gift) => gift.movie).filter(Boolean))

// The data of a gift card text ({type "zq_gift", data}), or null.
function giftCardData(raw) {
  try {
    const card = JSON.parse(String(raw ?? ''))
    if (card?.type !== 'zq_gift' || !card.data || typeof card.data !== 'object') return null
    const { giftNo = '', giftName, quantity = 1, receiverImUserId = '', pngOssId = '', svgaOssId = '' } = card.data
    return { giftNo: String(giftNo), giftName: String(giftName ?? ''), quantity, receiverImUserId, pngOssId, svgaOssId }
  } catch {
    return null
  }
}

// A card shows what was paid for: the same gift, count, receiver and media.
const CARD_FIELDS = ['giftName', 'quantity', 'receiverImUserId', 'pngOssId', 'svgaOssId']
const sameCard = (paid, sent) => CARD_FIELDS.every((field) => paid[field] === sent[field])

export function createGiftStore({ now, wallet }) {
  const sends = new Map() // account id + request id -> { fingerprint, result }
  const orders = new Map() // order id -> { orderId, buyerId, providerId, rating, giftNo }
  const effects = new Map() // provider account id (text) -> [{ giftNo, senderName, rating, customElemData, at, shown }]
  const chatGifts = new Map() // sender account id (text) -> [{ giftNo, conversationType, to, card, delivered }], oldest first
  const lostAnswers = new Map() // sender account id (text) -> { mode, delayMs, count }
  let nextGiftNo = 1

  const key = (account) => String(account.id)

  return {
    catalogue: () => GIFT_CATALOGUE,
    giftById: (id) => GIFT_CATALOGUE.find((gift) => gift.id === String(id)) ?? null,
    balance: (account) => wallet.balance(account),
    // The operator's adjustment, logged like any other change of the balance.
    setBalance(account, cents) {
      wallet.post(account, { changeCents: cents - wallet.balance(account), bizType: 'system_adjust', remark: '余额调整' })
    },
    // The earlier answer to this caller's request id: { fingerprint, result } or null.
    earlier: (account, requestId) => sends.get(`${key(account)}\n${requestId}`) ?? null,
    // Debits once and records the answer under the request id; the caller checked the balance.
    pay(account, requestId, fingerprint, totalCents, makeResult) {
      const giftNo = `G${String(now()).slice(-8)}${String(nextGiftNo++).padStart(4, '0')}`
      wallet.post(account, { changeCents: -totalCents, bizType: 'gift_send', bizId: giftNo, remark: '送出礼物' })
      const result = makeResult(giftNo)
      sends.set(`${key(account)}\n${requestId}`, { fingerprint, result })
      return result
    },
    // A paid chat gift whose card the sender is to deliver into the conversation.
    addChatGift(account, { giftNo, conversationType, to, customElemData }) {
      const list = chatGifts.get(key(account)) ?? []
      list.push({ giftNo, conversationType, to, card: giftCardData(customElemData), delivered: false })
      chatGifts.set(key(account), list)
    },
    // Whether a custom element the sender writes ({conversationType, to, payload}) is the
    // card of one of its paid, undelivered gifts to that conversation; claims that gift,
    // so each payment vouches for one card. A card names its gift by number; one without
    // a number takes the oldest undelivered gift of the same name and count.
    claimCard(account, { conversationType, to, payload }) {
      const card = giftCardData(payload?.data)
      if (!card) return false
      const candidates = (chatGifts.get(key(account)) ?? []).filter((gift) => !gift.delivered && gift.conversationType === conversationType && gift.to === to)
      const gift = card.giftNo
        ? candidates.find((entry) => entry.giftNo === card.giftNo)
        : candidates.find((entry) => entry.card.giftName === card.giftName && entry.card.quantity === card.quantity)
      if (!gift || !sameCard(gift.card, card)) return false
      gift.delivered = true
      return true
    },
    order: (orderId) => orders.get(orderId) ?? null,
    addOrder(order) {
      orders.set(order.orderId, { ...order, giftNo: '' })
    },
    markOrderGifted(orderId, giftNo) {
      orders.get(orderId).giftNo = giftNo
    },
    addEffect(provider, effect) {
      const list = effects.get(key(provider)) ?? []
      list.push({ ...effect, at: now(), shown: false })
      effects.set(key(provider), list)
    },
    // Newest first, as the client expects.
    pendingEffects: (provider) => (effects.get(key(provider)) ?? []).filter((effect) => !effect.shown).reverse(),
    markShown(provider, giftNos) {
      const wanted = new Set(giftNos)
      let count = 0
      for (const effect of effects.get(key(provider)) ?? []) {
        if (!effect.shown && wanted.has(effect.giftNo)) {
          effect.shown = true
          count += 1
        }
      }
      return count
    },
    // The next `count` answers of a chat gift payment to the account are lost after the
    // payment went through: the connection drops ("drop") or the answer comes after
    // `delayMs` ("delay"), as a client that times out sees it.
    loseAnswers(account, { mode, delayMs = 0, count = 1 }) {
      lostAnswers.set(key(account), { mode, delayMs, count })
    },
    // The lost answer this payment answer becomes, or null; counts it.
    takeLostAnswer(account) {
      const lost = lostAnswers.get(key(account))
      if (!lost) return null
      if (--lost.count <= 0) lostAnswers.delete(key(account))
      return { mode: lost.mode, delayMs: lost.delayMs }
    },
    clear() {
      lostAnswers.clear()
      sends.clear()
      orders.clear()
      effects.clear()
      chatGifts.clear()
      nextGiftNo = 1
    },
  }
}
