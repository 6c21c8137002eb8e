// The signed-in account's roles as the server states them: its staff roles and whether it
// is a provider. Failures carry the server's message or the operation's fixed text.
import { ApiPath } from '../../api/apiPath.js'
import { asObject, decodeData, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const RoleFallback = Object.freeze({
  staffCapabilities: '获取员工身份失败',
  providerIdentity: '获取大神身份失败',
})

const upperTexts = (value) => (Array.isArray(value) ? value.map((item) => text(item).toUpperCase()).filter((item) => item !== '') : [])

// { staff, roles, capabilities } with the texts upper-cased; anything else reads as not staff.
export function capabilitiesFrom(raw) {
  const data = asObject(raw) ?? {}
  return { staff: data.staff === true, roles: upperTexts(data.roles), capabilities: upperTexts(data.capabilities) }
}

// true, 1 or "true" in any case; nothing else makes a provider.
export const providerFlagFrom = (raw) => raw === true || raw === 1 || (typeof raw === 'string' && raw.trim().toLowerCase() === 'true')

export function createRoleRepository(api) {
  async function get(fallback, path, decode) {
    try {
      return decode(decodeData((await api.get(path)).data, fallback))
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return Object.freeze({
    staffCapabilities: () => get(RoleFallback.staffCapabilities, ApiPath.staffCapabilities, capabilitiesFrom),
    providerIdentity: () => get(RoleFallback.providerIdentity, ApiPath.providerIdentity, providerFlagFrom),
  })
}

export const roleRepository = createRoleRepository(http)
