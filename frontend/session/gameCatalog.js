// The game catalogue (GET /app/games): held in memory with its load time and a revision;
// `fetchEnabled` answers the cache and refreshes it in the background once it is ten
// minutes old (a forced call waits for the reload and keeps the cache on failure); one
// load at a time; subscribers hear every new revision.
import { ApiPath } from '../api/apiPath.js'
import { decodeData, httpUrl, nullableInt, objects, text, toApiError } from '../api/envelope.js'
import { http } from '../api/http.js'

export const GAME_CATALOG_FRESH_MS = 600000
const FALLBACK = '获取游戏品类失败'

export function catalogGame(raw) {
  const id = text(raw.id) || text(raw.gameCode)
  const label = text(raw.label) || text(raw.gameName)
  if (!id || !label) return null
  return {
    id,
    label,
    iconUrl: httpUrl(raw.iconUrl),
    themeColor: text(raw.themeColor),
    zones: objects(raw.zones, (zone) => ({
      id: text(zone.id),
      zoneCode: text(zone.zoneCode),
      zoneName: text(zone.zoneName),
      sort: nullableInt(zone.sort) ?? 0,
    })).filter((zone) => zone.id && zone.zoneName),
  }
}

export function createGameCatalog(api, now = () => Date.now()) {
  let games = []
  let loadedAt = null
  let revision = 0
  let inFlight = null
  const subscribers = new Set()

  function load() {
    inFlight ??= (async () => {
      try {
        const data = decodeData((await api.get(ApiPath.appGames)).data, FALLBACK)
        games = objects(data, catalogGame).filter(Boolean)
        loadedAt = now()
        revision += 1
        for (const fn of subscribers) fn(games)
        return games
      } catch (error) {
        throw toApiError(error, FALLBACK)
      } finally {
        inFlight = null
      }
    })()
    return inFlight
  }

  return {
    get revision() {
      return revision
    },
    async fetchEnabled({ force = false } = {}) {
      if (force || loadedAt === null) {
        try {
          return await load()
        } catch (error) {
          if (loadedAt !== null) return games
          throw error
        }
      }
      if (now() - loadedAt >= GAME_CATALOG_FRESH_MS) load().catch(() => {})
      return games
    },
    subscribe(fn) {
      subscribers.add(fn)
      return () => subscribers.delete(fn)
    },
  }
}

export const gameCatalog = createGameCatalog(http)

// The zones of a package: its game's catalogue zones whose ids it lists, in catalogue order.
export function packageZones(games, item) {
  const game = games.find((entry) => entry.id === item.gameId)
  if (!game) return []
  const ids = new Set(item.zoneIds)
  return game.zones.filter((zone) => ids.has(zone.id))
}
