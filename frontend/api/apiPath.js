// Every endpoint path of the marketplace API, relative to the chosen base address.
// Paths that serve as roots get "/" and an encoded id appended by their users.

export const ApiPath = Object.freeze({
  // sign-in and account security
  authCode: '/auth/code',
  authLogin: '/auth/login',
  authRefresh: '/auth/refresh',
  authLogout: '/auth/logout',
  authRegisterConfig: '/auth/register/config',
  smsCode: '/resource/sms/code',
  appUserSecurityVerifyPolicy: '/app/user/security/verifyPolicy',
  appUserSecurityPasswordForgot: '/app/user/security/password/forgot',
  appUserInfo: '/app/user/getInfo',
  appScanLoginSession: '/app/scanLogin/session',
  appScanLoginStatus: '/app/scanLogin/status',

  // users, profile and files
  appUserQuery: '/app/user/query',
  federatedUserSearch: '/app/search/users',
  appDefaultAvatarDefaults: '/app/avatar/defaults',
  appOssUpload: '/app/resource/oss/upload',
  appUserProfileUpdate: '/app/user/profile',

  // follow relations
  appFollow: '/app/follow',
  appFollowCancel: '/app/follow/cancel',
  appFollowRemark: '/app/follow/remark',
  appFollowCare: '/app/follow/care',
  appFollowBlock: '/app/follow/block',
  appFollowUnblock: '/app/follow/unblock',
  appFollowFollowing: '/app/follow/following',
  appFollowFollowers: '/app/follow/followers',
  appFollowMutual: '/app/follow/mutual',
  appFollowBlacklist: '/app/follow/blacklist',
  appFollowOverlay: '/app/follow/overlay',

  // mini programs and favourites
  appMiniProgramList: '/app/miniProgram/list',
  appFavoriteAdd: '/app/favorite',
  appFavoritePage: '/app/favorite/page',
  appFavoriteCounts: '/app/favorite/counts',
  providerFavorite: '/app/provider/favorite',

  // emoji
  appEmojiTabs: '/app/emoji/tabs',
  appEmojiStorePacks: '/app/emoji/store/packs',
  appEmojiMyPacks: '/app/emoji/my/packs',
  appEmojiMyPanelPacks: '/app/emoji/my/panel/packs',
  appEmojiPurchasePack: '/app/emoji/store/packs',
  appEmojiFavorite: '/app/emoji/favorite',
  appEmojiFavoriteList: '/app/emoji/favorite/list',
  appEmojiAsset: '/app/emoji/asset',

  // groups
  appGroupCreate: '/app/group',
  appGroupCanCreate: '/app/group/canCreate',
  appGroupResolve: '/app/group/resolve',
  appGroupResolveByImGroupId: '/app/group/resolveByImGroupId',
  appGroupProfileSync: '/app/group/profile',
  appGroupDetail: '/app/group/detail',
  appGroupNotice: '/app/group/notice',
  appGroupIntroduction: '/app/group/introduction',
  appGroupDissolve: '/app/group/dissolve',
  appGroupCommunity: '/app/group/community',
  appGroupCommunityGames: '/app/group/community/games',
  appGroupNameCardClear: '/app/group/nameCard/clear',

  // notification settings and app settings
  appUserConversationNotifUpsert: '/app/user/notification/conversation',
  appUserNotificationSounds: '/app/user/notification/sounds',
  appUserNotificationSetting: '/app/user/notification/setting',
  appSettingFeatures: '/app/setting/features',
  appSettingCheckUpdate: '/app/setting/checkUpdate',
  appSettingPage: '/app/setting/page',
  appSettingContact: '/app/setting/contact',
  appSettingFeedback: '/app/setting/feedback',
  appSettingFeedbackList: '/app/setting/feedback/list',
  appSettingImConfig: '/app/setting/imConfig',

  // games and providers
  appGames: '/app/games',
  providers: '/app/providers',
  providerServiceTags: '/app/providers/service-tags',
  providersPage: '/app/providers/page',
  providersRank: '/app/providers/rank',
  providersBadges: '/app/providers/badges',
  providersListDisplay: '/app/providers/list-display',
  providerFavoritePage: '/app/provider/favorite/page',
  providerMe: '/app/provider/me',

  // staff workbenches
  staffCapabilities: '/app/staff/capabilities',
  providerIdentity: '/app/provider/identity',
  staffOrderMe: '/app/staff/order/me',
  staffOrderSummary: '/app/staff/order/summary',
  staffOrderOrders: '/app/staff/order/orders',
  staffOrderWorkStatus: '/app/staff/order/work-status',
  staffOrderWelcomeMessage: '/app/staff/order/welcome-message',
  staffOrderOfflineReply: '/app/staff/order/offline-reply',
  staffOrderOptions: '/app/staff/order/options',
  staffOrderBuyerLookup: '/app/staff/order/buyer-lookup',
  staffOrderExternalCheck: '/app/staff/order/external-check',
  staffHrMe: '/app/staff/hr/me',
  staffHrSummary: '/app/staff/hr/summary',
  staffHrWorkStatus: '/app/staff/hr/work-status',
  staffHrWelcomeMessage: '/app/staff/hr/welcome-message',
  staffHrOfflineReply: '/app/staff/hr/offline-reply',
  staffHrApplications: '/app/staff/hr/applications',
  staffHrRelations: '/app/staff/hr/relations',
  staffHrRenewals: '/app/staff/hr/renewals',

  // service orders, quotes and splits
  serviceOrders: '/app/service-orders',
  serviceOrderPolicy: '/app/service-orders/policy',
  serviceOrderDispatch: '/app/service-orders/dispatch',
  serviceOrderPackageTemplates: '/app/service-orders/package-templates',
  orderQuotes: '/app/order-quotes',
  orderQuoteCardStates: '/app/order-quotes/card-states',
  orderQuotePolicy: '/app/order-quotes/policy',
  orderQuoteRequirements: '/app/order-quotes/requirements',
  orderQuoteProvider: '/app/order-quotes/provider',
  orderQuoteDirect: '/app/order-quotes/direct',
  orderQuoteMine: '/app/order-quotes/mine',
  orderQuoteIssued: '/app/order-quotes/issued',
  orderQuoteConsult: '/app/order-quotes/consult',
  orderQuoteAwaitingAccept: '/app/order-quotes/awaiting-accept',
  orderQuoteReturnCs: '/app/order-quotes/return-cs',
  orderSplits: '/app/order-splits',
  orderSplitCardStates: '/app/order-splits/card-states',

  // gifts
  giftList: '/app/gift/list',
  giftSend: '/app/gift/send',
  giftOrderSend: '/app/gift/order/send',
  giftOrderEffectsPending: '/app/gift/order/effects/pending',
  giftOrderEffectsShown: '/app/gift/order/effects/shown',

  // community
  community: '/app/community',
  communitySearch: '/app/community/search',
  communityFeed: '/app/community/page',
  communityNewFeedCount: '/app/community/feed/newCount',
  communityUserPage: '/app/community/userPage',
  communityMyPrivilege: '/app/community/myPrivilege',
  communityUnreadSummary: '/app/community/unreadSummary',
  communityUnreadReadAll: '/app/community/unreadSummary/readAll',
  communityComment: '/app/community/comment',
  communityFavorite: '/app/community/favorite',
  communityFavoritePage: '/app/community/favorite/page',
  communityNotice: '/app/community/notice',
  communityNoticePage: '/app/community/notice/page',
  communityNoticeUnreadCounts: '/app/community/notice/unreadCounts',
  communityNoticesRead: '/app/community/notice/read',

  // reports and moderation
  reportUser: '/app/report/user',
  reportReasons: '/app/report/reasons',
  reportTarget: '/app/report/target',
  reportMine: '/app/report/my',
  reportBlackroom: '/app/report/blackroom',

  // membership
  memberConfig: '/app/member/config',
  memberMe: '/app/member/me',
  memberGrowthCheckIn: '/app/member/growth/check-in',

  // chat support
  imForbiddenWords: '/app/im/forbiddenWords',
  quickPhrasePanel: '/app/quick-phrase/panel',
  quickPhrasePersonal: '/app/quick-phrase/personal',
  quickPhrasePersonalSort: '/app/quick-phrase/personal/sort',

  // announcements and notices
  announcementList: '/app/announcement/list',
  announcementBanner: '/app/announcement/banner',
  announcementPopup: '/app/announcement/popup',
  announcement: '/app/announcement',
  businessNotice: '/app/notice',

  // short videos
  shortVideoPage: '/app/short-video/page',
  shortVideoFavorite: '/app/short-video/favorite',
  shortVideoFavoritePage: '/app/short-video/favorite/page',
  shortVideoFavoriteCount: '/app/short-video/favorite/count',

  // web pages on the API host, opened rather than requested
  h5UserAgreement: '/h5/page/user_agreement',
  h5PrivacyPolicy: '/h5/page/privacy_policy',
})

// An empty or dot segment ("." or ".."; an encoded "%2e" stays "%252e"): the address would
// name another path than the one asked for.
export class PathSegmentError extends Error {
  constructor(segment) {
    super(`path segment refused: ${JSON.stringify(segment)}`)
    this.name = 'PathSegmentError'
  }
}

const encodedSegment = (segment) => {
  const encoded = encodeURIComponent(String(segment ?? ''))
  if (encoded === '' || encoded === '.' || encoded === '..') throw new PathSegmentError(segment)
  return encoded
}

// A root path followed by "/" and each segment URL-encoded: apiSubPath(ApiPath.reportMine, id).
// Throws PathSegmentError, before any request, for a segment that would not stay one.
export function apiSubPath(root, ...segments) {
  return [root, ...segments.map(encodedSegment)].join('/')
}

// Base address and path with exactly one "/" between them.
export function joinBaseUrl(baseUrl, path) {
  const base = String(baseUrl ?? '').replace(/\/+$/, '')
  const tail = String(path ?? '').replace(/^\/+/, '')
  return `${base}/${tail}`
}
