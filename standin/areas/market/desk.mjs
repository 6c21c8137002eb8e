// The provider desk's writes on the caller's own provider record: accept status, the page,
// listing and zones only while operating (an expired contract stops them as the operator's
// stop does), list visibility, a package's listing (level-locked ones answer
// 4293), zones within the game's, the page (which publishes the shop), skill, display games
// and tags. The profile and the shop carry their own versions; a stale one is 409. Callers
// that are not providers get 403, and no write names another provider's record.
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { gameById } from '../groups/state.mjs'
import { inService, onSale } from './state.mjs'
import { object } from '../../schema.mjs'

const digits = { type: 'string', pattern: '^[0-9]{1,19}$' }
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const idList = (max) => ({ type: 'array', maxItems: max, items: digits })
const colour = {
  type: 'string',
  pattern: '^(#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?)?$',
}

export const DeskLimit = Object.freeze({
  announcement: 30,
  media: 9,
  skillText: 120,
  skillImages: 20,
  games: 3,
  tags: 8,
  tagLength: 12,
})
export const ACCEPT_STATUSES = Object.freeze(['INSTANT', 'BUSY', 'BOOKABLE'])
export const STALE = '数据已更新，请刷新后重试'
const NOT_OPERATING = '合同到期，经营功能暂停'
const SUSPENDED = '该服务方向已暂停，恢复后才能打开套餐'

const acceptBody = object({ acceptStatus: { enum: ACCEPT_STATUSES }, version }, ['acceptStatus', 'version'])
const visibleBody = object({ visible: { type: 'boolean' }, version }, ['visible', 'version'])
const listingBody = object(
  {
    authorizationId: { type: 'string', pattern: '^[0-9A-Za-z_-]{1,64}$' },
    packageTemplateId: digits,
    listed: { type: 'boolean' },
  },
  ['authorizationId', 'packageTemplateId', 'listed'],
)
const zonesBody = object(
  {
    authorizationId: { type: 'string', pattern: '^[0-9A-Za-z_-]{1,64}$' },
    zoneIds: { type: 'array', minItems: 1, maxItems: 50, items: digits },
  },
  ['authorizationId', 'zoneIds'],
)
const pageBody = object(
  {
    primaryGameId: {
      anyOf: [digits, { type: 'string', maxLength: 0 }, { type: 'null' }],
    },
    announcement: { type: 'string', maxLength: DeskLimit.announcement },
    coverAssetId: { type: 'string', pattern: '^[a-z0-9_-]{0,32}$' },
    coverOssId: { anyOf: [digits, { type: 'null' }] },
    mediaOssIds: idList(DeskLimit.media),
    profileVersion: version,
    shopVersion: version,
  },
  ['announcement', 'coverAssetId', 'coverOssId', 'mediaOssIds', 'profileVersion', 'shopVersion'],
)
const skillBody = object(
  {
    skillText: { type: 'string', maxLength: DeskLimit.skillText },
    skillImageOssIds: idList(DeskLimit.skillImages),
    profileVersion: version,
  },
  ['skillText', 'skillImageOssIds', 'profileVersion'],
)
const gamesBody = object(
  {
    displayGameIds: { ...idList(DeskLimit.games), minItems: 1 },
    profileVersion: version,
  },
  ['displayGameIds', 'profileVersion'],
)
const tagsBody = object(
  {
    tags: {
      type: 'array',
      maxItems: DeskLimit.tags,
      items: { type: 'string', minLength: 1, maxLength: DeskLimit.tagLength },
    },
    tagColors: { type: 'array', maxItems: DeskLimit.tags, items: colour },
    shopVersion: version,
  },
  ['tags', 'tagColors', 'shopVersion'],
)

const same = (a, b) => String(a) === String(b)
const unique = (list) => new Set(list).size === list.length
// Counted in characters as the client counts them, not UTF-16 units.
const length = (text) => [...text].length

export default async function deskRoutes(app, { state, origin, levelOf }) {
  const { providers } = state
  // The caller's own record, or the refusal; `operating` asks for a running business, on
  // the clock: the client's read-only state is only the interface's.
  const desk =
    (handler, { operating = false } = {}) =>
    async (request) => {
      const record = providers.ofAccount(request.account)
      if (!record) throw new Refusal(403, '当前账号还不是大神')
      if (operating && !providers.operates(record)) throw new Refusal(500, NOT_OPERATING)
      return handler(request, record, request.account)
    }
  const bumpProfile = (record) => (record.profile.version += 1)
  const bumpShop = (record) => (record.shop.version += 1)
  const servedGames = (record) => new Set(record.authorizations.filter((item) => item.status === 'APPROVED').map((item) => item.gameId))
  // Own uploads only: a picture id of someone else's file is refused, not shown.
  const ownImage = (account, ossId) => {
    const file = state.uploads.get(ossId)
    return file && file.ownerId === account.id && file.type.startsWith('image/') ? fileUrl(origin(), ossId, file.name) : ''
  }
  const imagesOf = (account, ids) => {
    if (!unique(ids)) return null
    const urls = ids.map((id) => ownImage(account, id))
    return urls.every(Boolean) ? urls : null
  }

  app.put(
    '/app/provider/accept-status',
    route('desk.acceptStatus', { body: acceptBody }),
    desk(
      async (request, record) => {
        if (!same(request.body.version, record.profile.version)) throw new Refusal(409, STALE)
        record.profile.acceptStatus = request.body.acceptStatus
        bumpProfile(record)
        return ok({ version: record.profile.version })
      },
      { operating: true },
    ),
  )

  app.put(
    '/app/provider/home-list-visible',
    route('desk.homeListVisible', { body: visibleBody }),
    desk(async (request, record) => {
      if (!same(request.body.version, record.profile.version)) throw new Refusal(409, STALE)
      record.visible = request.body.visible
      bumpProfile(record)
      return ok({ version: record.profile.version })
    }),
  )

  app.put(
    '/app/provider/packages/listing',
    route('desk.packageListing', { body: listingBody }),
    desk(
      async (request, record, account) => {
        const { authorizationId, packageTemplateId, listed } = request.body
        const item = record.packages.find((entry) => entry.authorizationId === authorizationId && entry.packageTemplateId === packageTemplateId)
        if (!item) throw new Refusal(500, '套餐不存在')
        // Closing stays open to the provider; nothing opens while the direction is suspended.
        if (listed && !inService(record, item)) throw new Refusal(500, SUSPENDED)
        const locked = item.minLevel > levelOf(account)
        // A locked package that is open stays waiting for the level; one the provider
        // closed may be reopened, and is listed once the level is reached.
        if (listed && locked && !item.closed) throw new Refusal(4293, '权益等级不足')
        item.closed = !listed
        return ok({
          listed: onSale(record, item) && !locked,
          closed: item.closed,
          vipLocked: locked,
        })
      },
      { operating: true },
    ),
  )

  app.put(
    '/app/provider/service-zones',
    route('desk.serviceZones', { body: zonesBody }),
    desk(
      async (request, record) => {
        const auth = record.authorizations.find((entry) => entry.authorizationId === request.body.authorizationId)
        if (!auth) throw new Refusal(500, '服务授权不存在')
        const zones = new Set((gameById(auth.gameId)?.zones ?? []).map((zone) => zone.id))
        const { zoneIds } = request.body
        if (!unique(zoneIds) || zoneIds.some((id) => !zones.has(id))) throw new Refusal(500, '区服不属于该游戏')
        auth.zoneIds = [...zoneIds]
        return ok({ zoneIds: auth.zoneIds })
      },
      { operating: true },
    ),
  )

  app.put(
    '/app/provider/page',
    route('desk.page', { body: pageBody }),
    desk(
      async (request, record, account) => {
        const body = request.body
        if (!same(body.profileVersion, record.profile.version) || !same(body.shopVersion, record.shop.version)) throw new Refusal(409, STALE)
        const primary = body.primaryGameId ?? ''
        if (primary && !servedGames(record).has(primary)) throw new Refusal(500, '主游戏需要已生效的服务授权')
        const media = imagesOf(account, body.mediaOssIds)
        if (!media) throw new Refusal(500, '主页图片无效，请重新上传')
        const coverUrl = body.coverOssId === null ? '' : ownImage(account, body.coverOssId)
        if (body.coverOssId !== null && !coverUrl) throw new Refusal(500, '封面图片无效，请重新上传')
        const { shop, profile } = record
        shop.announcement = body.announcement.trim()
        shop.coverAssetId = body.coverAssetId
        shop.coverOssId = body.coverOssId ?? ''
        shop.coverUrl = coverUrl
        shop.media = body.mediaOssIds.map((ossId, i) => ({
          ossId,
          url: media[i],
        }))
        shop.status = 'PUBLISHED'
        if (primary) profile.primaryGameId = primary
        bumpProfile(record)
        bumpShop(record)
        return ok({
          profileVersion: profile.version,
          shopVersion: shop.version,
        })
      },
      { operating: true },
    ),
  )

  app.put(
    '/app/provider/page/skill',
    route('desk.skill', { body: skillBody }),
    desk(
      async (request, record, account) => {
        const body = request.body
        if (!same(body.profileVersion, record.profile.version)) throw new Refusal(409, STALE)
        const urls = imagesOf(account, body.skillImageOssIds)
        if (!urls) throw new Refusal(500, '技能图片无效，请重新上传')
        if (length(body.skillText.trim()) > DeskLimit.skillText) throw new Refusal(500, '技能文案不能超过 120 个字')
        record.profile.skillText = body.skillText.trim()
        record.profile.skillImageOssIds = [...body.skillImageOssIds]
        record.profile.skillImageUrls = urls
        bumpProfile(record)
        return ok({ profileVersion: record.profile.version })
      },
      { operating: true },
    ),
  )

  app.put(
    '/app/provider/page/games',
    route('desk.displayGames', { body: gamesBody }),
    desk(
      async (request, record) => {
        const body = request.body
        if (!same(body.profileVersion, record.profile.version)) throw new Refusal(409, STALE)
        const served = servedGames(record)
        if (!unique(body.displayGameIds) || body.displayGameIds.some((id) => !served.has(id))) throw new Refusal(500, '授权生效后才会展示')
        record.profile.displayGameIds = [...body.displayGameIds]
        bumpProfile(record)
        return ok({ profileVersion: record.profile.version })
      },
      { operating: true },
    ),
  )

  app.put(
    '/app/provider/page/tags',
    route('desk.tags', { body: tagsBody }),
    desk(
      async (request, record) => {
        const body = request.body
        if (!same(body.shopVersion, record.shop.version)) throw new Refusal(409, STALE)
        const tags = body.tags.map((tag) => tag.trim())
        if (tags.some((tag) => !tag || length(tag) > DeskLimit.tagLength)) throw new Refusal(500, '单个标签不能超过 12 个字')
        if (!unique(tags)) throw new Refusal(500, '标签不能重复')
        record.shop.tags = tags
        record.shop.tagColors = tags.map((_, i) => body.tagColors[i] ?? '')
        bumpShop(record)
        return ok({ shopVersion: record.shop.version })
      },
      { operating: true },
    ),
  )
}
