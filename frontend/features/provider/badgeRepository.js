// The badge calls: the centre's three lists merged with the provider record, applying,
// cancelling an application and wearing. Ids reach paths encoded; evidence ids are all
// digits. Every successful write tells the market its first page is stale.
import { ApiError, asObject, decodeData, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { expireMarketFirstPage } from '../market/index.js'
import { applicationFrom, badgeFrom, mergeCenter, ownedBadgeFrom, providerFailureReason } from './badgeRules.js'
import { BadgeFallback, BadgePath, listOf } from './badgeLists.js'
import { providerDeskRepository } from './providerDeskRepository.js'

export { BadgeFallback, BadgePath, listOf }

export function createBadgeRepository(api, { providerDesk = providerDeskRepository, onWrite = expireMarketFirstPage, now = () => Date.now() } = {}) {
  async function call(fallback, send, decode = (data) => data) {
    let answer
    try {
      answer = decodeData((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
    return decode(answer)
  }
  const list = (path, fallback, mapper) =>
    call(
      fallback,
      () => api.get(path),
      (data) => listOf(data, fallback).map(mapper),
    )
  async function write(fallback, send) {
    const answer = await call(fallback, send)
    onWrite()
    return answer
  }
  const checkedId = (value, fallback) => {
    const id = text(value)
    if (!id) throw new ApiError(fallback)
    return id
  }

  const lists = () =>
    Promise.all([
      list(BadgePath.badges, BadgeFallback.badges, badgeFrom),
      list(BadgePath.myBadges, BadgeFallback.myBadges, ownedBadgeFrom),
      list(BadgePath.myApplications, BadgeFallback.myApplications, applicationFrom),
    ])

  return Object.freeze({
    lists,

    // { items, applications }: the provider record first (its failure becomes the reason
    // service-bound badges cannot be applied for), then the three lists together.
    async loadCenter() {
      let provider
      try {
        provider = { record: await providerDesk.mine(), reason: '' }
      } catch (error) {
        provider = { record: null, reason: providerFailureReason(error) }
      }
      try {
        const [catalogue, owned, applications] = await lists()
        return { items: mergeCenter({ catalogue, owned, applications, provider, now: now() }), applications }
      } catch (error) {
        throw toApiError(error, BadgeFallback.center)
      }
    },

    apply: ({ badgeId, gameId = '', formData = {}, evidenceOssIds = [] }) =>
      write(BadgeFallback.apply, () => {
        const ids = evidenceOssIds.map(text)
        if (!ids.every((id) => /^[0-9]+$/.test(id) && id !== '0')) throw new ApiError('凭证图片编号无效，请重新上传')
        const body = { formData: { ...formData }, evidenceOssIds: ids }
        if (text(gameId)) body.gameId = text(gameId)
        return api.post(BadgePath.apply(checkedId(badgeId, BadgeFallback.apply)), body)
      }).then((data) => (asObject(data) ? applicationFrom(data) : null)),

    cancelApplication: (applicationId, version) =>
      write(BadgeFallback.cancel, () => api.put(BadgePath.cancel(checkedId(applicationId, BadgeFallback.cancel)), { version })),

    wear: (userBadgeId, worn) => {
      const fallback = worn ? BadgeFallback.wear : BadgeFallback.unwear
      return write(fallback, () => api.put(BadgePath.wear(checkedId(userBadgeId, fallback)), { worn: worn === true }))
    },
  })
}

export const badgeRepository = createBadgeRepository(http)
