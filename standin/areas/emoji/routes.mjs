// Custom emoji: the panel's tabs, favorites, the store's packs and their stickers, buying
// a pack and choosing the packs of the panel, and the sticker images themselves. Every
// /app route acts on the token's own account. A paid pack is paid from the bean balance
// once per request id: the same id again answers the first result without a second
// debit; a free pack is taken without one. The admin API reads what an account holds,
// grants packs and adds large ones.
import { WALLET_FROZEN, WalletState } from '../wallet/service.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { FAVORITES_LIMIT, emojiImage } from './state.mjs'
import { idParams, noQuery } from '../../schema.mjs'

const sourceQuery = {
  type: 'object',
  properties: { source: { type: 'string', pattern: '^[a-z_]{1,32}$' } },
  additionalProperties: false,
}
const fileParams = {
  type: 'object',
  properties: { name: { type: 'string', pattern: '^[a-z0-9]{1,40}\\.png$' } },
}

// A paid pack names its request id; a free one may leave it out.
const purchaseBody = {
  type: 'object',
  properties: { requestId: { type: 'string', minLength: 1, maxLength: 64, pattern: '^[A-Za-z0-9_.:-]+$' } },
  additionalProperties: false,
}

export const PACK_MISSING = '表情包不存在'
export const SHORT_OF_BEANS = '金豆余额不足，请先充值'
const NOT_OWNED = '请先获取该表情包'

export default async function emojiRoutes(app, { state, origin }) {
  const { catalogue } = state.emoji
  const own = (handler) => async (request) => handler(request, state.emoji.of(request.account.id))

  const imageUrl = (file) => `${origin()}/emoji/files/${file}`
  const wireSticker = (sticker) => ({
    id: sticker.id,
    packId: sticker.packId,
    name: sticker.name,
    url: imageUrl(sticker.file),
    fileHash: sticker.fileHash,
    assetType: sticker.assetType,
  })
  const wirePack = (pack, holder) => ({
    id: pack.id,
    title: pack.title,
    tabIconUrl: imageUrl(pack.stickers[0].file),
    coverUrl: imageUrl(pack.stickers[0].file),
    priceCents: pack.priceCents,
    currency: pack.currency,
    purchased: holder.owned.includes(pack.id),
    addedToPanel: holder.panel.includes(pack.id),
  })
  const packsOf = (ids, holder) =>
    ids
      .map(catalogue.pack)
      .filter(Boolean)
      .map((pack) => wirePack(pack, holder))

  app.get(
    '/app/emoji/tabs',
    route('emoji.tabs', { querystring: noQuery }),
    own(async (request, holder) =>
      ok([
        { type: 'default', title: '默认表情' },
        { type: 'favorite', title: '我的收藏' },
        ...packsOf(holder.panel, holder).map((pack) => ({
          type: 'pack',
          packId: pack.id,
          title: pack.title,
          tabIconUrl: pack.tabIconUrl,
        })),
      ]),
    ),
  )

  app.get(
    '/app/emoji/favorite/list',
    route('emoji.favorites', { querystring: noQuery }),
    own(async (request, holder) => ok(holder.favorites.map(catalogue.sticker).filter(Boolean).map(wireSticker))),
  )

  app.post(
    '/app/emoji/favorite/:id',
    route('emoji.favoriteAdd', { params: idParams, querystring: sourceQuery }),
    own(async (request, holder) => {
      const sticker = catalogue.sticker(request.params.id)
      if (!sticker) throw new Refusal(404, '表情资源不存在')
      if (!holder.owned.includes(sticker.packId)) throw new Refusal(403, NOT_OWNED)
      if (holder.favorites.includes(sticker.id)) return ok(null, '已收藏')
      if (holder.favorites.length >= FAVORITES_LIMIT) throw new Refusal(400, `最多收藏 ${FAVORITES_LIMIT} 个表情`)
      holder.favorites.unshift(sticker.id)
      return ok(null, '收藏成功')
    }),
  )

  app.delete(
    '/app/emoji/favorite/:id',
    route('emoji.favoriteRemove', { params: idParams }),
    own(async (request, holder) => {
      const index = holder.favorites.indexOf(request.params.id)
      if (index < 0) throw new Refusal(404, '表情未收藏')
      holder.favorites.splice(index, 1)
      return ok(null, '已取消收藏')
    }),
  )

  app.get(
    '/app/emoji/store/packs',
    route('emoji.storePacks', { querystring: noQuery }),
    own(async (request, holder) =>
      ok(
        packsOf(
          catalogue.packs.map((pack) => pack.id),
          holder,
        ),
      ),
    ),
  )

  app.get(
    '/app/emoji/store/packs/:id',
    route('emoji.packDetail', { params: idParams, querystring: noQuery }),
    own(async (request, holder) => {
      const pack = catalogue.pack(request.params.id)
      if (!pack) throw new Refusal(404, PACK_MISSING)
      return ok({
        ...wirePack(pack, holder),
        stickers: pack.stickers.map(wireSticker),
      })
    }),
  )

  app.post(
    '/app/emoji/store/packs/:id/purchase',
    route('emoji.purchase', { params: idParams, body: purchaseBody }),
    own(async (request, holder) => {
      const pack = catalogue.pack(request.params.id)
      if (!pack) throw new Refusal(404, PACK_MISSING)
      const requestId = request.body?.requestId ?? ''
      const earlier = requestId ? holder.answers.get(requestId) : null
      if (earlier) return earlier.packId === pack.id ? ok(null, earlier.message) : fail(409, '该请求编号已用于另一个表情包')
      if (holder.owned.includes(pack.id)) throw new Refusal(409, '已拥有该表情包')
      if (pack.priceCents > 0) {
        if (!requestId) throw new Refusal(400, '缺少请求编号')
        const { account } = request
        if (state.security.wallet(account).walletStatus === WalletState.frozen) throw new Refusal(500, WALLET_FROZEN)
        const paid = state.wallet.post(account, {
          changeCents: -pack.priceCents,
          bizType: 'emoji_purchase',
          bizId: pack.id,
          remark: `购买表情包「${pack.title}」`,
        })
        if (!paid) throw new Refusal(500, SHORT_OF_BEANS)
      }
      holder.owned.push(pack.id)
      if (!holder.panel.includes(pack.id)) holder.panel.push(pack.id)
      if (pack.priceCents > 0) holder.purchases.push({ packId: pack.id, priceCents: pack.priceCents, requestId, at: state.now() })
      const message = pack.priceCents > 0 ? '购买成功' : '领取成功'
      if (requestId) holder.answers.set(requestId, { packId: pack.id, message })
      return ok(null, message)
    }),
  )

  app.get(
    '/app/emoji/my/packs',
    route('emoji.myPacks', { querystring: noQuery }),
    own(async (request, holder) => ok(packsOf(holder.owned, holder))),
  )

  app.get(
    '/app/emoji/my/panel/packs',
    route('emoji.myPanelPacks', { querystring: noQuery }),
    own(async (request, holder) => ok(packsOf(holder.panel, holder))),
  )

  app.post(
    '/app/emoji/my/panel/packs/:id',
    route('emoji.panelAdd', { params: idParams }),
    own(async (request, holder) => {
      if (!catalogue.pack(request.params.id)) throw new Refusal(404, PACK_MISSING)
      if (!holder.owned.includes(request.params.id)) throw new Refusal(403, NOT_OWNED)
      if (!holder.panel.includes(request.params.id)) holder.panel.push(request.params.id)
      return ok(null, '已添加到面板')
    }),
  )

  app.delete(
    '/app/emoji/my/panel/packs/:id',
    route('emoji.panelRemove', { params: idParams }),
    own(async (request, holder) => {
      if (!catalogue.pack(request.params.id)) throw new Refusal(404, PACK_MISSING)
      holder.panel = holder.panel.filter((id) => id !== request.params.id)
      return ok(null, '已移出面板')
    }),
  )

  app.get(
    '/app/emoji/asset/:id',
    route('emoji.asset', { params: idParams, querystring: noQuery }),
    own(async (request) => {
      const sticker = catalogue.sticker(request.params.id)
      return sticker ? ok(wireSticker(sticker)) : fail(404, '表情资源不存在')
    }),
  )

  // The images load from <img> and the shell's downloader, without a token.
  app.get('/emoji/files/:name', route('emoji.file', { params: fileParams }, { signedIn: false }), async (request, reply) => {
    const bytes = emojiImage(request.params.name)
    if (!bytes) return reply.code(404).type('text/plain;charset=utf-8').send('not found')
    return reply
      .headers({
        'Content-Type': 'image/png',
        'Content-Length': bytes.length,
        'Cache-Control': 'public, max-age=86400',
      })
      .send(bytes)
  })
}
