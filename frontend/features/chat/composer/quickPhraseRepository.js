/*
 * Quick phrases on the marketplace's server: a conversation's panel (roles, their
 * platform and personal phrases, the variables' values) and the user's own phrases.
 * Panels are kept for the run, one load per conversation at a time; a change to a
 * personal phrase is applied to every kept panel that has its role.
 */
import { shallowRef } from 'vue'
import { ApiPath, apiSubPath } from '../../../api/apiPath.js'
import { decodeData, text, toApiError } from '../../../api/envelope.js'
import { http } from '../../../api/http.js'
import { DEFAULT_VARIABLE_NAMES } from './quickPhrases.js'

export const QuickPhraseFallback = Object.freeze({
  panel: '获取快捷语失败',
  save: '保存失败',
  remove: '删除失败',
  sort: '调整顺序失败',
})
export const DEFAULT_PERSONAL_LIMIT = 50
export const DEFAULT_MAX_LENGTH = 500
export const DEFAULT_MAX_IMAGES = 3

const positive = (value, fallback) => (Number.isInteger(Number(value)) && Number(value) > 0 ? Number(value) : fallback)
const list = (value) => (Array.isArray(value) ? value : [])

export function mapPhrase(raw) {
  return {
    id: text(raw?.id),
    content: typeof raw?.content === 'string' ? raw.content : '',
    category: text(raw?.category),
    version: Number.isInteger(Number(raw?.version)) ? Number(raw.version) : 0,
    imageOssIds: list(raw?.imageOssIds).map(text).filter(Boolean),
    imageUrls: list(raw?.imageUrls).map(text).filter(Boolean),
  }
}

export function mapPanel(raw) {
  const roles = list(raw?.roles)
    .map((role) => ({
      roleType: text(role?.roleType),
      label: text(role?.label) || text(role?.roleType),
      categories: list(role?.categories).map(text).filter(Boolean),
      platform: list(role?.platform)
        .map(mapPhrase)
        .filter((phrase) => phrase.id),
      personal: list(role?.personal)
        .map(mapPhrase)
        .filter((phrase) => phrase.id),
    }))
    .filter((role) => role.roleType)
  const variables = {}
  if (raw?.variables && typeof raw.variables === 'object')
    for (const [name, value] of Object.entries(raw.variables)) if (text(value)) variables[name] = text(value)
  const names = list(raw?.variableNames).map(text).filter(Boolean)
  return {
    roles,
    defaultRole: text(raw?.defaultRole),
    variables,
    variableNames: names.length ? names : [...DEFAULT_VARIABLE_NAMES],
    personalLimit: positive(raw?.personalLimit, DEFAULT_PERSONAL_LIMIT),
    maxLength: positive(raw?.maxLength, DEFAULT_MAX_LENGTH),
    maxImages: positive(raw?.maxImages, DEFAULT_MAX_IMAGES),
  }
}

export function createQuickPhraseRepository({ api = http } = {}) {
  const panels = new Map() // key -> { panel (shallowRef), loading }
  const version = shallowRef(0)

  async function call(fallback, send) {
    try {
      return decodeData((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  const keyOf = ({ conversationType, peerId }) => `${conversationType}:${peerId}`

  // The conversation's panel: the kept one, else one load shared by every caller.
  function loadPanel({ conversationType, peerId }, { force = false } = {}) {
    const key = keyOf({ conversationType, peerId })
    const entry = panels.get(key)
    if (entry?.panel && !force) return Promise.resolve(entry.panel)
    if (entry?.loading) return entry.loading
    const loading = call(QuickPhraseFallback.panel, () => api.get(ApiPath.quickPhrasePanel, { params: { conversationType, peerId } }))
      .then((data) => {
        const panel = mapPanel(data)
        panels.set(key, { panel })
        return panel
      })
      .catch((error) => {
        panels.delete(key)
        throw error
      })
    panels.set(key, { panel: entry?.panel ?? null, loading })
    return loading
  }

  // Every kept panel with the role gets `change(personal list)`'s answer.
  function applyToRole(roleType, change) {
    for (const entry of panels.values()) {
      if (!entry.panel) continue
      const role = entry.panel.roles.find((candidate) => candidate.roleType === roleType)
      if (role) role.personal = change(role.personal)
    }
    version.value += 1
  }

  async function createPersonal({ roleType, content, imageOssIds = [] }) {
    const phrase = mapPhrase(await call(QuickPhraseFallback.save, () => api.post(ApiPath.quickPhrasePersonal, { roleType, content, imageOssIds })))
    applyToRole(roleType, (personal) => [...personal, phrase])
    return phrase
  }

  async function updatePersonal(roleType, { id, version: known, content, imageOssIds = [] }) {
    const body = { version: Number.isInteger(known) ? known : 0, content, imageOssIds }
    const phrase = mapPhrase(await call(QuickPhraseFallback.save, () => api.put(apiSubPath(ApiPath.quickPhrasePersonal, id), body)))
    applyToRole(roleType, (personal) => personal.map((entry) => (entry.id === phrase.id ? phrase : entry)))
    return phrase
  }

  async function deletePersonal(roleType, id) {
    await call(QuickPhraseFallback.remove, () => api.delete(apiSubPath(ApiPath.quickPhrasePersonal, id)))
    applyToRole(roleType, (personal) => personal.filter((entry) => entry.id !== id))
  }

  async function sortPersonal(roleType, ids) {
    await call(QuickPhraseFallback.sort, () => api.put(ApiPath.quickPhrasePersonalSort, { roleType, ids }))
    applyToRole(roleType, (personal) => ids.map((id) => personal.find((entry) => entry.id === id)).filter(Boolean))
  }

  const clear = () => {
    panels.clear()
    version.value += 1
  }

  return { loadPanel, createPersonal, updatePersonal, deletePersonal, sortPersonal, clear, version }
}

export const quickPhraseRepository = createQuickPhraseRepository()
