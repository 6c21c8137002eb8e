// Notices: the platform announcements, the blackroom and the user's own reports, as the
// workspace's detail sheets; the "me" section shows the reports page, the market reads
// the banners and opens the blackroom from its ticker.
import { OPEN_DETAIL_SHEET_EVENT, raisePageEvent } from '../../app/events.js'
import { announcementStore } from '../workspace/index.js'

export const sheetViews = {
  announcements: () => import('./components/AnnouncementListView.vue'),
  announcement: () => import('./components/AnnouncementDetailView.vue'),
  blackrooms: () => import('./components/BlackroomListView.vue'),
  blackroom: () => import('./components/BlackroomDetailView.vue'),
  myReports: () => import('./components/MyReportsView.vue'),
  report: () => import('./components/ReportDetailView.vue'),
}

// The "me" section's "reports" page.
export const loadMyReportsView = sheetViews.myReports

// The banners { id, title, coverUrl }: the cached ones at once (`cachedAnnouncementBanners`),
// the server's through `loadAnnouncementBanners` (a failure keeps and answers the cached).
export const cachedAnnouncementBanners = () => announcementStore.banners.value
export const loadAnnouncementBanners = () => announcementStore.loadBanners().catch(() => announcementStore.banners.value)

export const openAnnouncementSheet = (announcementId) =>
  raisePageEvent(OPEN_DETAIL_SHEET_EVENT, { kind: 'announcement', announcementId: String(announcementId) })

// The blackroom list, or one record (shown at once when the record is handed along).
export function openBlackroomSheet(record) {
  if (record?.id) raisePageEvent(OPEN_DETAIL_SHEET_EVENT, { kind: 'blackroom', recordId: String(record.id), record })
  else raisePageEvent(OPEN_DETAIL_SHEET_EVENT, { kind: 'blackrooms' })
}

// Business notices: the repository and the run's notice store (`revision`, unread numbers).
export { businessNoticeRepository } from './businessNoticeRepository.js'
export { bumpNoticeRevision, platformNoticeStore, refreshNoticeUnread, usePlatformNoticeRevision } from './platformNoticeStore.js'
