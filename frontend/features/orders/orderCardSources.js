// What the chat's order tools need besides the quote calls: an order-service staff member's
// games and service types, a provider's own active authorizations with the packages listed
// under them, and the public id behind a chat user id (cards and split parts name people by
// their public id; a chat knows its peer by the chat id). Only these reads; the workbench
// and the provider desk own the rest of these records.
import { ApiPath } from '../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, httpUrl, money, objects, strings, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const CardSourceFallback = Object.freeze({ staffOptions: '获取录单可选项失败', providerMine: '获取大神运营资料失败', user: '查询用户资料失败' })

const upper = (value) => text(value).toUpperCase()
const joinDetail = (...parts) =>
  parts
    .map((part) => text(part).trim())
    .filter(Boolean)
    .join(' · ')

export function staffOptionsOf(data) {
  const source = asObject(data) ?? {}
  return {
    games: objects(source.games, (game) => ({ gameId: text(game.gameId), gameName: text(game.gameName) })).filter((game) => game.gameId),
    serviceTypes: [...new Set(strings(source.serviceTypes).map(upper).filter(Boolean))],
  }
}

/*
 * The offered package shape shared with the platform templates: { id, authorizationId,
 * name, detail, priceCents, durationMinutes, groupId, groupName, zoneIds }.
 */
export const offeredPackage = (raw, authorizationId = '') => ({
  id: text(raw.id ?? raw.packageTemplateId),
  authorizationId,
  name: text(raw.packageName),
  detail: joinDetail(raw.serviceSpec, raw.description),
  priceCents: money(raw.price) ?? (Number.isSafeInteger(raw.priceCents) ? raw.priceCents : 0),
  durationMinutes: Number(raw.durationMinutes) > 0 ? Number(raw.durationMinutes) : 0,
  groupId: text(raw.groupId),
  groupName: text(raw.groupName),
  zoneIds: strings(raw.zoneIds),
})

// Authorizations with status "ACTIVE" (any case), and the packages listed under them that no
// membership level locks.
export function providerOfferingsOf(data) {
  const source = asObject(data) ?? {}
  const authorizations = objects(source.authorizations, (auth) => ({
    id: text(auth.id),
    gameId: text(auth.gameId),
    gameName: text(auth.gameName),
    gameIconUrl: httpUrl(auth.gameIconUrl),
    serviceType: upper(auth.serviceType),
    status: upper(auth.status),
    zoneIds: strings(auth.zoneIds),
  })).filter((auth) => auth.id && auth.status === 'ACTIVE')
  const active = new Set(authorizations.map((auth) => auth.id))
  const packages = objects(source.packages)
    .filter((raw) => bool(raw.listed) && !bool(raw.vipLocked) && active.has(text(raw.authorizationId)))
    .map((raw) => offeredPackage(raw, text(raw.authorizationId)))
    .filter((item) => item.id)
  return { authorizations, packages }
}

export function createOrderCardSources(api) {
  async function read(fallback, path, decode, config) {
    try {
      return decode(decodeData((await api.get(path, config)).data, fallback))
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  return Object.freeze({
    staffOptions: () => read(CardSourceFallback.staffOptions, ApiPath.staffOrderOptions, staffOptionsOf),
    providerOfferings: () => read(CardSourceFallback.providerMine, ApiPath.providerMe, providerOfferingsOf),
    // The public id of a chat user; a user the service does not know is a failure.
    publicUserIdOf: async (chatUserId) => {
      const fb = CardSourceFallback.user
      const found = await read(fb, ApiPath.appUserQuery, (data) => text(asObject(data)?.id), { params: { id: text(chatUserId) } })
      if (!found) throw new ApiError(fb)
      return found
    },
  })
}

export const orderCardSources = createOrderCardSources(http)
