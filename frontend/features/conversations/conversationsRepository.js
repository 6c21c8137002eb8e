// The marketplace calls of the conversation list: the service types (companion,
// coaching) of chat users, for the chips beside their names.
import { ApiPath } from '../../api/apiPath.js'
import { decodeData, text, toWorkbenchError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'
import { http } from '../../api/http.js'

export const SERVICE_TYPES = Object.freeze(['COMPANION', 'COACHING'])
const SERVICE_TAGS_FALLBACK = '获取服务标签失败'

const serviceTypesOf = (value) => [
  ...new Set((Array.isArray(value) ? value : []).map((type) => text(type).toUpperCase()).filter((type) => SERVICE_TYPES.includes(type))),
]

// Map of chat user id -> service types, from a list of {imUserId, serviceTypes} or an object.
export function decodeServiceTags(data) {
  const tags = new Map()
  if (Array.isArray(data)) {
    for (const row of data) if (isPlainObject(row) && text(row.imUserId)) tags.set(text(row.imUserId), serviceTypesOf(row.serviceTypes))
  } else if (isPlainObject(data)) {
    for (const [id, types] of Object.entries(data)) tags.set(id, serviceTypesOf(types))
  }
  return tags
}

export function createConversationsRepository(api) {
  return Object.freeze({
    async serviceTags(imUserIds) {
      try {
        const raw = (await api.get(ApiPath.providerServiceTags, { params: { imUserIds: imUserIds.join(',') } })).data
        return decodeServiceTags(decodeData(raw, SERVICE_TAGS_FALLBACK))
      } catch (error) {
        throw toWorkbenchError(error, SERVICE_TAGS_FALLBACK)
      }
    },
  })
}

export const conversationsRepository = createConversationsRepository(http)
