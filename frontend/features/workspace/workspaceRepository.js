// The workspace shell's server calls: the announcements (popup, list, detail, banners).
// The account's roles are read in session/roles/. Failures carry the server's
// message or the operation's fixed text.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { asObject, decodeData, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const WorkspaceFallback = Object.freeze({
  announcementPopup: '获取公告弹窗失败',
  announcementList: '获取公告失败',
  announcementDetail: '获取公告详情失败',
  announcementBanners: '获取公告横幅失败',
})

export const EMPTY_ANNOUNCEMENT = '公告内容为空'

// null when there is none to show: no id or no HTML.
export function announcementPopupFrom(raw) {
  const data = asObject(raw)
  if (!data) return null
  const popup = { id: text(data.id), title: text(data.title), contentHtml: typeof data.contentHtml === 'string' ? data.contentHtml : '' }
  return popup.id && popup.contentHtml.trim() ? popup : null
}

// Summaries { id, title, publishTime } with an id and a title; anything else is left out.
export function announcementSummariesFrom(raw) {
  return (Array.isArray(raw) ? raw : [])
    .map((entry) => asObject(entry))
    .filter(Boolean)
    .map((entry) => ({ id: text(entry.id), title: text(entry.title), publishTime: text(entry.publishTime) }))
    .filter((entry) => entry.id && entry.title)
}

// { id, title, publishTime, html }; an announcement without content is an error.
export function announcementFrom(raw) {
  const data = asObject(raw) ?? {}
  const html = typeof data.contentHtml === 'string' ? data.contentHtml : ''
  if (!html.trim()) throw new Error(EMPTY_ANNOUNCEMENT)
  return { id: text(data.id), title: text(data.title), publishTime: text(data.publishTime), html }
}

// Banners { id, title, coverUrl }; entries lacking one are left out, a non-list is none.
export function announcementBannersFrom(raw) {
  return (Array.isArray(raw) ? raw : [])
    .map((entry) => asObject(entry))
    .filter(Boolean)
    .map((entry) => ({ id: text(entry.id), title: text(entry.title), coverUrl: text(entry.coverUrl) }))
    .filter((entry) => entry.id && entry.title && entry.coverUrl)
}

export function createWorkspaceRepository(api) {
  async function get(fallback, path, params, decode) {
    try {
      return decode(decodeData((await api.get(path, params ? { params } : undefined)).data, fallback))
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return Object.freeze({
    announcementPopup: () => get(WorkspaceFallback.announcementPopup, ApiPath.announcementPopup, { platform: 'desktop' }, announcementPopupFrom),
    announcementList: () => get(WorkspaceFallback.announcementList, ApiPath.announcementList, { platform: 'desktop' }, announcementSummariesFrom),
    announcementDetail: (id) => get(WorkspaceFallback.announcementDetail, apiSubPath(ApiPath.announcement, id), { platform: 'desktop' }, announcementFrom),
    announcementBanners: () => get(WorkspaceFallback.announcementBanners, ApiPath.announcementBanner, { platform: 'desktop' }, announcementBannersFrom),
  })
}

export const workspaceRepository = createWorkspaceRepository(http)
