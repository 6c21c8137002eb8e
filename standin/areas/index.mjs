// Every area of the stand-in, in registration order: its client routes, and its admin
// routes, served under /__admin<adminPrefix> while the admin API is on (one rule for every
// area: an admin file writes its paths below its area's prefix; the admin API's own calls
// such as reset and seed have none). An area's schemas,
// admin routes and store lie beside each other in its folder; the chat service is in chat/.
import chatAdminRoutes from '../chat/admin.mjs'
import chatSocketRoutes from '../chat/socket.mjs'
import adminRoutes from './admin/admin.mjs'
import appRoutes from './app/routes.mjs'
import signinAdminRoutes from './auth/admin.mjs'
import authRoutes from './auth/routes.mjs'
import chatViewAdminRoutes from './chatView/admin.mjs'
import chatViewRoutes from './chatView/routes.mjs'
import conversationAdminRoutes from './conversations/admin.mjs'
import conversationRoutes from './conversations/routes.mjs'
import communityAdminRoutes from './community/admin.mjs'
import communityRoutes from './community/routes.mjs'
import emojiAdminRoutes from './emoji/admin.mjs'
import emojiRoutes from './emoji/routes.mjs'
import favoriteAdminRoutes from './favorites/admin.mjs'
import favoriteRoutes from './favorites/routes.mjs'
import fileRoutes from './files/routes.mjs'
import giftAdminRoutes from './gifts/admin.mjs'
import giftRoutes from './gifts/routes.mjs'
import groupAdminRoutes from './groups/admin.mjs'
import groupRoutes from './groups/routes.mjs'
import mediaRoutes from './media/routes.mjs'
import notifyAdminRoutes from './notify/admin.mjs'
import notifyRoutes from './notify/routes.mjs'
import profileAdminRoutes from './profile/admin.mjs'
import profileRoutes from './profile/routes.mjs'
import quickPhraseAdminRoutes from './quickPhrases/admin.mjs'
import quickPhraseRoutes from './quickPhrases/routes.mjs'
import relationAdminRoutes from './relations/admin.mjs'
import relationRoutes from './relations/routes.mjs'
import reportAdminRoutes from './reports/admin.mjs'
import reportRoutes from './reports/routes.mjs'
import scanLoginRoutes from './scanLogin/routes.mjs'
import securityAdminRoutes from './security/admin.mjs'
import securityRoutes from './security/routes.mjs'
import settingsAdminRoutes from './settings/admin.mjs'
import settingsRoutes from './settings/routes.mjs'
import smsRoutes from './sms/routes.mjs'
import userRoutes from './user/routes.mjs'
import workspaceAdminRoutes from './workspace/admin.mjs'
import workspaceRoutes from './workspace/routes.mjs'
import youthAdminRoutes from './youth/admin.mjs'
import youthRoutes from './youth/routes.mjs'
import walletAdminRoutes from './wallet/admin.mjs'
import walletRoutes from './wallet/routes.mjs'
import premiumIdAdminRoutes from './premiumIds/admin.mjs'
import premiumIdRoutes from './premiumIds/routes.mjs'
import starShowAdminRoutes from './starShow/admin.mjs'
import starShowRoutes from './starShow/routes.mjs'
import marketAdminRoutes from './market/admin.mjs'
import marketRoutes from './market/routes.mjs'
import badgeAdminRoutes from './badges/admin.mjs'
import badgeRoutes from './badges/routes.mjs'
import serviceOrderAdminRoutes from './orders/admin.mjs'
import serviceOrderRoutes from './orders/routes.mjs'
import quoteAdminRoutes from './quotes/admin.mjs'
import quoteRoutes from './quotes/routes.mjs'
import splitAdminRoutes from './splits/admin.mjs'
import splitRoutes from './splits/routes.mjs'
import orderWorkbenchAdminRoutes from './orderWorkbench/admin.mjs'
import orderWorkbenchRoutes from './orderWorkbench/routes.mjs'
import membershipAdminRoutes from './membership/admin.mjs'
import membershipRoutes from './membership/routes.mjs'
import miniProgramAdminRoutes from './miniPrograms/admin.mjs'
import miniProgramRoutes from './miniPrograms/routes.mjs'
import businessNoticeAdminRoutes from './notices/admin.mjs'
import businessNoticeRoutes from './notices/routes.mjs'
import referralAdminRoutes from './referral/admin.mjs'
import referralRoutes from './referral/routes.mjs'
import onboardingAdminRoutes from './onboarding/admin.mjs'
import onboardingRoutes from './onboarding/routes.mjs'
import hrRoutes from './hr/routes.mjs'

// `admin` comes first among the admin routes: its fault switches list the client routes'
// names, all registered by then.
export const AREAS = [
  { name: 'admin', admin: adminRoutes, adminPrefix: '' },
  { name: 'app', routes: appRoutes },
  { name: 'auth', routes: authRoutes, admin: signinAdminRoutes, adminPrefix: '/signin' },
  { name: 'sms', routes: smsRoutes },
  { name: 'scanLogin', routes: scanLoginRoutes },
  { name: 'user', routes: userRoutes },
  { name: 'files', routes: fileRoutes },
  { name: 'security', routes: securityRoutes, admin: securityAdminRoutes, adminPrefix: '/account-security' },
  { name: 'settings', routes: settingsRoutes, admin: settingsAdminRoutes, adminPrefix: '/app-settings' },
  { name: 'profile', routes: profileRoutes, admin: profileAdminRoutes, adminPrefix: '/growth' },
  { name: 'reports', routes: reportRoutes, admin: reportAdminRoutes, adminPrefix: '/reports' },
  { name: 'notify', routes: notifyRoutes, admin: notifyAdminRoutes, adminPrefix: '/notification-settings' },
  { name: 'gifts', routes: giftRoutes, admin: giftAdminRoutes, adminPrefix: '/gifts' },
  { name: 'workspace', routes: workspaceRoutes, admin: workspaceAdminRoutes, adminPrefix: '/workspace' },
  { name: 'youth', routes: youthRoutes, admin: youthAdminRoutes, adminPrefix: '/youth' },
  { name: 'wallet', routes: walletRoutes, admin: walletAdminRoutes, adminPrefix: '/wallet' },
  { name: 'premiumIds', routes: premiumIdRoutes, admin: premiumIdAdminRoutes, adminPrefix: '/premium-ids' },
  { name: 'conversations', routes: conversationRoutes, admin: conversationAdminRoutes, adminPrefix: '/conversations' },
  { name: 'relations', routes: relationRoutes, admin: relationAdminRoutes, adminPrefix: '/relations' },
  { name: 'chatView', routes: chatViewRoutes, admin: chatViewAdminRoutes, adminPrefix: '/chat-view' },
  { name: 'favorites', routes: favoriteRoutes, admin: favoriteAdminRoutes, adminPrefix: '/favorites' },
  { name: 'groups', routes: groupRoutes, admin: groupAdminRoutes, adminPrefix: '/groups' },
  { name: 'emoji', routes: emojiRoutes, admin: emojiAdminRoutes, adminPrefix: '/emoji' },
  { name: 'quickPhrases', routes: quickPhraseRoutes, admin: quickPhraseAdminRoutes, adminPrefix: '/quick-phrases' },
  { name: 'chat', routes: chatSocketRoutes, admin: chatAdminRoutes, adminPrefix: '/chat' },
  { name: 'media', routes: mediaRoutes },
  { name: 'starShow', routes: starShowRoutes, admin: starShowAdminRoutes, adminPrefix: '/star-show' },
  { name: 'market', routes: marketRoutes, admin: marketAdminRoutes, adminPrefix: '/market' },
  { name: 'serviceOrders', routes: serviceOrderRoutes, admin: serviceOrderAdminRoutes, adminPrefix: '/orders' },
  { name: 'quotes', routes: quoteRoutes, admin: quoteAdminRoutes, adminPrefix: '/quotes' },
  { name: 'splits', routes: splitRoutes, admin: splitAdminRoutes, adminPrefix: '/splits' },
  { name: 'orderWorkbench', routes: orderWorkbenchRoutes, admin: orderWorkbenchAdminRoutes, adminPrefix: '/workbench' },
  { name: 'badges', routes: badgeRoutes, admin: badgeAdminRoutes, adminPrefix: '/badges' },
  { name: 'membership', routes: membershipRoutes, admin: membershipAdminRoutes, adminPrefix: '/membership' },
  { name: 'community', routes: communityRoutes, admin: communityAdminRoutes, adminPrefix: '/community' },
  { name: 'miniPrograms', routes: miniProgramRoutes, admin: miniProgramAdminRoutes, adminPrefix: '/mini-programs' },
  { name: 'notices', routes: businessNoticeRoutes, admin: businessNoticeAdminRoutes, adminPrefix: '/notices' },
  { name: 'onboarding', routes: onboardingRoutes, admin: onboardingAdminRoutes, adminPrefix: '/onboarding' },
  { name: 'hr', routes: hrRoutes },
  { name: 'referral', routes: referralRoutes, admin: referralAdminRoutes, adminPrefix: '/referral' },
]
