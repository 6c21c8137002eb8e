// The "me" section's own calls: premium ids (configuration, store, purchases and the
// purchase), the youth-mode check of the premium id page and the provider's operations
// record. Every failure becomes a StaffWorkbenchError with the server's message or the
// operation's fixed text.
import { StaffWorkbenchError, asObject, bool, decodeData, decodePage, int, parsedErrorBody, text, toWorkbenchError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { isPlainObject } from '../../api/payload.js'
import { purchaseRecordFrom, purchaseResultFrom, storeEntryFrom } from './premiumIds.js'

export const MePath = Object.freeze({
  premiumConfig: '/app/premiumId/config',
  premiumStore: '/app/premiumId/store/page',
  premiumPurchases: '/app/premiumId/my/purchases/page',
  premiumPurchase: '/app/premiumId/purchase',
  minorStatus: '/app/minor/status',
  providerMine: '/app/provider/me',
})

export const MeFallback = Object.freeze({
  premiumConfig: '获取靓号配置失败',
  premiumStore: '获取靓号列表失败',
  premiumPurchases: '获取靓号购买记录失败',
  premiumPurchase: '购买靓号失败',
  providerMine: '获取大神运营资料失败',
})

export const STORE_PAGE_SIZE = 20
export const PURCHASES_PAGE_SIZE = 50

// A purchase whose answer never came (or came unreadable) may still have been made: the
// caller retries it with the same request id, and the server answers the first result.
export class PurchaseAnswerLost extends StaffWorkbenchError {
  constructor(message) {
    super(message)
    this.name = 'PurchaseAnswerLost'
  }
  get outcomeUnknown() {
    return true
  }
}

const answered = (error) => Boolean(error?.response) && isPlainObject(parsedErrorBody(error.response.data))

export function createMeRepository(http) {
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toWorkbenchError(error, fallback)
    }
  }
  const get = async (path, params) => (await http.get(path, params ? { params } : undefined)).data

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
        if (!answered(error)) throw new PurchaseAnswerLost(MeFallback.premiumPurchase)
        throw toWorkbenchError(error, MeFallback.premiumPurchase)
      }
      if (!isPlainObject(raw)) throw new PurchaseAnswerLost(MeFallback.premiumPurchase)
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

    // The profile's status ('' without a profile).
    providerOperations: () =>
      attempt(MeFallback.providerMine, async () => {
        const data = asObject(decodeData(await get(MePath.providerMine), MeFallback.providerMine)) ?? {}
        return { profileStatus: text(asObject(data.profile)?.status).toUpperCase() }
      }),
  }
}

export const meRepository = createMeRepository(http)
