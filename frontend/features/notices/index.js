/*
 * Main files: components/AnnouncementListView / AnnouncementDetailView, BlackroomListView /
 * BlackroomDetailView, MyReportsView / ReportDetailView (the sheets), PlatformNoticePane and
 * CommunityNoticePane; businessNoticeRepository.js, platformNoticeStore.js,
 * communityNoticeStore.js, noticeTarget.js. Stand-in: areas/notices, reports.
 * E2E: notices, platform_notices.
 */
// Notices: the platform announcements, the blackroom and the user's own reports, as the
// workspace's detail sheets; the "me" section shows the reports page, the market reads
// the banners and opens the blackroom from its ticker. The business notices and the
// community's interaction notices: their panes for the conversation list's entries and
// the run's unread numbers.
import { watch } from 'vue'
import { OPEN_DETAIL_SHEET_EVENT, raisePageEvent } from '../../app/events.js'
import { announcementStore, shownWorkspaceSection } from '../workspace/index.js'
import { communityNoticeStore } from './communityNoticeStore.js'
import { platformNoticeStore } from './platformNoticeStore.js'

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
export { communityNoticeStore } from './communityNoticeStore.js'
// The panes of the "平台通知" (emits "open-group") and "社区互动" (emits "changed") entries.
export const loadPlatformNoticePane = () => import('./components/PlatformNoticePane.vue')
export const loadCommunityNoticePane = () => import('./components/CommunityNoticePane.vue')
// For the areas owning the provider application and the HR applications: the reads some
// notice targets need.
export { provideNoticeTargetReaders } from './noticeTarget.js'

// Both unread numbers are read when the workspace shows and go with it.
export const workspaceServices = {
  noticeUnread: () => {
    platformNoticeStore.refreshNoticeUnread()
    communityNoticeStore.refreshCommunityUnread()
    return () => {
      platformNoticeStore.reset()
      communityNoticeStore.reset()
    }
  },
}

// Run once by the areas registry: another section chosen reads both numbers again.
export function install() {
  watch(shownWorkspaceSection, (next, previous) => {
    if (!next || !previous || next === previous) return
    platformNoticeStore.refreshNoticeUnread()
    communityNoticeStore.refreshCommunityUnread()
  })
}
