// The "me" section's own calls: premium ids (configuration, store, purchases and the
// purchase), the youth-mode check of the premium id page, the provider's operations
// record, growth (level ranges, the member record), decoration covers, referral and the
// binding of an outside order. Every failure becomes a ApiError with the
// server's message or the operation's fixed text.
import { ApiError, asObject, bool, decodeData, decodePage, id, int, parsedErrorBody, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { isPlainObject } from '../../api/payload.js'
import { UNKNOWN_OUTCOME_TEXT } from '../../session/requestIds.js'
import { MEMBER_CONFIG_PLATFORM, dailyCheckIn } from '../profile/index.js'
import { DecorScene, decorCoversFrom } from './decor.js'
import { checkedInFrom, growthRulesFrom, levelRangesFrom, memberRecordFrom, vipLevelNamesFrom } from './growth.js'
import { purchaseRecordFrom, purchaseResultFrom, storeEntryFrom } from './premiumIds.js'
import { INVITEE_PAGE_SIZE, inviteeFrom, overviewFrom } from './referral.js'

export const MePath = Object.freeze({
  premiumConfig: '/app/premiumId/config',
  premiumStore: '/app/premiumId/store/page',
  premiumPurchases: '/app/premiumId/my/purchases/page',
  premiumPurchase: '/app/premiumId/purchase',
  minorStatus: '/app/minor/status',
  providerMine: '/app/provider/me',
  memberConfig: '/app/member/config',
  memberMe: '/app/member/me',
  decorCovers: '/app/decorCover/list',
  referralOverview: '/app/referral/overview',
  referralInvitees: '/app/referral/invitees',
  bindExternalOrder: '/app/service-orders/external/bind',
})

export const MeFallback = Object.freeze({
  premiumConfig: '获取靓号配置失败',
  premiumStore: '获取靓号列表失败',
  premiumPurchases: '获取靓号购买记录失败',
  premiumPurchase: '购买靓号失败',
  providerMine: '获取大神运营资料失败',
  growthConfig: '获取成长配置失败',
  growth: '获取等级进度失败',
  [DecorScene.profileCard]: '获取资料卡背景失败',
  [DecorScene.moments]: '获取社区背景失败',
  referralOverview: '获取推荐官信息失败',
  referralInvitees: '获取邀请记录失败',
  bindExternalOrder: '绑定第三方订单失败',
  orderRecord: '服务订单',
})

// Covers are kept this long per scene.
export const COVER_TTL_MS = 86400000

export const STORE_PAGE_SIZE = 20
export const PURCHASES_PAGE_SIZE = 50

// A purchase whose answer never came (or came unreadable) may still have been made: the
// caller retries it with the same request id, and the server answers the first result.
export class PurchaseAnswerLost extends ApiError {
  constructor(message) {
    super(message)
    this.name = 'PurchaseAnswerLost'
  }
  get outcomeUnknown() {
    return true
  }
}

const answered = (error) => Boolean(error?.response) && isPlainObject(parsedErrorBody(error.response.data))

/**
 * options: now(); checkIn: the page-wide check-in flag (a ref) that a growth load sets
 * when the "daily_login" progress is known.
 */
export function createMeRepository(http, { now = () => Date.now(), checkIn = dailyCheckIn } = {}) {
  let ranges = null
  let vipNames = new Map()
  let rangesAsked = null
  const covers = new Map() // scene -> { at, list }

  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const get = async (path, params) => (await http.get(path, params ? { params } : undefined)).data

  // A scene's covers, kept for a day unless forced.
  const loadScene = (scene, force = false) =>
    attempt(MeFallback[scene], async () => {
      const held = covers.get(scene)
      if (!force && held && now() - held.at < COVER_TTL_MS) return held.list
      const list = decorCoversFrom(decodeData(await get(MePath.decorCovers, { sceneType: scene }), MeFallback[scene]))
      covers.set(scene, { at: now(), list })
      return list
    })

  function levelRanges() {
    if (ranges) return Promise.resolve(ranges)
    rangesAsked ??= (async () => {
      try {
        const config = asObject(decodeData(await get(MePath.memberConfig, { platform: MEMBER_CONFIG_PLATFORM }), MeFallback.growthConfig))
        if (config) {
          ranges = levelRangesFrom(config)
          vipNames = vipLevelNamesFrom(config)
        }
        return ranges ?? []
      } catch {
        return []
      } finally {
        rangesAsked = null
      }
    })()
    return rangesAsked
  }

  return {
    premiumConfig: () =>
      attempt(MeFallback.premiumConfig, async () => {
        const data = asObject(decodeData(await get(MePath.premiumConfig), MeFallback.premiumConfig)) ?? {}
        const version = int(data.configVersion)
        return { purchaseEnabled: bool(data.purchaseEnabled), configVersion: version > 0 ? version : 1 }
      }),

    premiumStore: ({ pageNum = 1, level = '', keyword = '' } = {}) =>
      attempt(MeFallback.premiumStore, async () => {
        const params = { pageNum, pageSize: STORE_PAGE_SIZE }
        if (text(level)) params.premiumLevel = text(level)
        if (text(keyword)) params.username = text(keyword)
        const page = decodePage(await get(MePath.premiumStore, params), storeEntryFrom, MeFallback.premiumStore)
        return { rows: page.rows.filter((row) => row.poolId && row.number), total: page.total }
      }),

    premiumPurchases: () =>
      attempt(MeFallback.premiumPurchases, async () =>
        decodePage(await get(MePath.premiumPurchases, { pageNum: 1, pageSize: PURCHASES_PAGE_SIZE }), purchaseRecordFrom, MeFallback.premiumPurchases),
      ),

    // Encrypted: the body carries the fund password. requestId makes a retry safe.
    async premiumPurchase({ poolId, fundPassword, requestId }) {
      let raw
      try {
        raw = (await http.post(MePath.premiumPurchase, { poolId: text(poolId), fundPassword, requestId }, { headers: { isEncrypt: 'true' } })).data
      } catch (error) {
        if (!answered(error)) throw new PurchaseAnswerLost(UNKNOWN_OUTCOME_TEXT)
        throw toApiError(error, MeFallback.premiumPurchase)
      }
      if (!isPlainObject(raw)) throw new PurchaseAnswerLost(UNKNOWN_OUTCOME_TEXT)
      return purchaseResultFrom(decodeData(raw, MeFallback.premiumPurchase))
    },

    // false on any failure: the page then loads as usual and the server still refuses.
    minorRestricted: async () => {
      try {
        return bool(asObject(decodeData(await get(MePath.minorStatus), ''))?.enabled)
      } catch {
        return false
      }
    },

    // The configured level ranges, kept after the first success; a failure answers [] and
    // is asked again next time. Calls made while one is out share it.
    levelRanges,

    // The membership level names (level -> name) of the same configuration.
    membershipLevelNames: async () => {
      await levelRanges()
      return vipNames
    },

    // { me, rules, ranges }: the member configuration and record together.
    loadGrowth: () =>
      attempt(MeFallback.growth, async () => {
        const [config, me] = await Promise.all([
          get(MePath.memberConfig, { platform: MEMBER_CONFIG_PLATFORM }).then((raw) => decodeData(raw, MeFallback.growth)),
          get(MePath.memberMe).then((raw) => decodeData(raw, MeFallback.growth)),
        ])
        if (!isPlainObject(config)) throw new ApiError(MeFallback.growthConfig)
        if (!isPlainObject(me)) throw new ApiError(MeFallback.growth)
        ranges = levelRangesFrom(config)
        vipNames = vipLevelNamesFrom(config)
        const record = memberRecordFrom(me)
        const done = checkedInFrom(record)
        if (done !== null) checkIn.value = done
        return { me: record, rules: growthRulesFrom(config), ranges }
      }),

    loadScene,

    loadProfileCards: (force = false) => loadScene(DecorScene.profileCard, force),
    loadMoments: (force = false) => loadScene(DecorScene.moments, force),

    // A scene's covers when still kept, else null (the page's first paint).
    keptScene: (scene) => {
      const held = covers.get(scene)
      return held && now() - held.at < COVER_TTL_MS ? held.list : null
    },

    loadOverview: () =>
      attempt(MeFallback.referralOverview, async () =>
        overviewFrom(asObject(decodeData(await get(MePath.referralOverview), MeFallback.referralOverview)) ?? {}),
      ),

    loadInvitees: (pageNum = 1, pageSize = INVITEE_PAGE_SIZE) =>
      attempt(MeFallback.referralInvitees, async () =>
        decodePage(await get(MePath.referralInvitees, { pageNum, pageSize }), inviteeFrom, MeFallback.referralInvitees),
      ),

    // The number travels as an encoded query value, the body is empty; answers the
    // bound order's id.
    bindExternalOrder: (orderNumber) =>
      attempt(MeFallback.bindExternalOrder, async () => {
        const raw = (await http.post(MePath.bindExternalOrder, null, { params: { externalOrderNo: orderNumber } })).data
        return id(asObject(decodeData(raw, MeFallback.bindExternalOrder))?.id, MeFallback.orderRecord)
      }),

    // The profile's status ('' without a profile).
    providerOperations: () =>
      attempt(MeFallback.providerMine, async () => {
        const data = asObject(decodeData(await get(MePath.providerMine), MeFallback.providerMine)) ?? {}
        return { profileStatus: text(asObject(data.profile)?.status).toUpperCase() }
      }),
  }
}

export const meRepository = createMeRepository(http)
