// Everything the stand-in holds: accounts, tokens, uploads, request counts, the service
// clock and the failure switches. The admin API resets, seeds, reads and steers it.
import { readFileSync } from 'node:fs'
import { createAccountSecurity } from './areas/security/state.mjs'
import { createAccounts, createTokenStore } from './accounts.mjs'
import { createAppSettings, createFeedbackStore } from './areas/settings/state.mjs'
import { createCaptchaStore } from './areas/auth/captcha.mjs'
import { createChatService } from './chat/service.mjs'
import { createChatViewStore } from './areas/chatView/state.mjs'
import { createFavoritesStore } from './areas/favorites/state.mjs'
import { createCommunityStore, seedCommunity } from './areas/community/state.mjs'
import { badRequest, httpRefusal, UNAUTHORIZED_MSG } from './envelope.mjs'
import { createNotificationSettingsStore } from './areas/notify/state.mjs'
import { createGiftStore } from './areas/gifts/state.mjs'
import { createGroupRegistry } from './areas/groups/state.mjs'
import { createEmojiStore } from './areas/emoji/state.mjs'
import { createQuickPhraseStore } from './areas/quickPhrases/state.mjs'
import { createGrowthStore } from './areas/profile/state.mjs'
import { createReportStore } from './areas/reports/state.mjs'
import { createScanLoginStore } from './areas/scanLogin/state.mjs'
import { createSmsCodeStore } from './areas/sms/state.mjs'
import { createRequestStats } from './stats.mjs'
import { createUploadStore } from './areas/files/state.mjs'
import { badgeByCode, createBadgeStore } from './areas/badges/state.mjs'
import { createWorkspaceStore } from './areas/workspace/state.mjs'
import { createListBadgeStore } from './areas/relations/listBadges.mjs'
import { createRelationStore, seedRelations } from './areas/relations/state.mjs'
import { createYouthStore } from './areas/youth/state.mjs'
import { createWalletStore } from './areas/wallet/state.mjs'
import { createPremiumIdStore } from './areas/premiumIds/state.mjs'
import { createStarShowStore } from './areas/starShow/state.mjs'
import { createProviderStore } from './areas/market/state.mjs'
import { createServiceOrderStore } from './areas/orders/state.mjs'
import { createQuoteStore } from './areas/quotes/state.mjs'
import { createSplitStore } from './areas/splits/state.mjs'
import { createOrderWorkbenchStore } from './areas/orderWorkbench/state.mjs'
import { createMembershipStore } from './areas/membership/state.mjs'
import { createMiniProgramStore } from './areas/miniPrograms/state.mjs'
import { createBusinessNoticeStore, seedBusinessNotices } from './areas/notices/state.mjs'
import { createReferralStore } from './areas/referral/state.mjs'
import { createOnboardingStore } from './areas/onboarding/state.mjs'
import { createHrStore } from './areas/hr/state.mjs'

// The registration switches the sign-in view reads: open by SMS, closed otherwise.
export const DEFAULT_REGISTER_CONFIG = Object.freeze({
  registerUser: true,
  registerEmail: false,
  registerSms: true,
  registerInviteCode: false,
  inviteRequired: false,
})

const SEED = JSON.parse(readFileSync(new URL('./data/seed.json', import.meta.url), 'utf8'))

export const bearerToken = (authorization) => {
  const header = String(authorization ?? '')
  return header.startsWith('Bearer ') ? header.slice(7).trim() : ''
}

export function createState(settings) {
  let clockOffsetMs = 0
  const now = () => settings.now() + clockOffsetMs
  const accounts = createAccounts({ demoPassword: settings.demoPassword, hashCost: settings.passwordHashCost })
  const tokens = createTokenStore({ accessTtlMs: settings.accessTtlMs, refreshTtlMs: settings.refreshTtlMs, now })
  const uploads = createUploadStore({ limitBytes: settings.storedFilesLimitBytes })
  const stats = createRequestStats()
  const smsCodes = createSmsCodeStore({ now, ttlMs: settings.smsCodeTtlMs, resendMs: settings.smsResendMs })
  const appSettings = createAppSettings()
  const security = createAccountSecurity({ hashCost: settings.passwordHashCost })
  const feedback = createFeedbackStore({ now })
  const growth = createGrowthStore({ now })
  const reports = createReportStore({ now })
  const notificationSettings = createNotificationSettingsStore()
  const wallet = createWalletStore({ now })
  const gifts = createGiftStore({ now, wallet })
  const premiumIds = createPremiumIdStore({ now })
  const starShow = createStarShowStore({ now })
  const providers = createProviderStore({ now })
  const badges = createBadgeStore({ now })
  // The market shows an account-backed provider's active badges and checks its cover against the certified photos.
  providers.linkBadges({
    seed: (account, entries) => {
      for (const entry of entries) {
        const badge = badgeByCode(entry.badgeCode)
        if (badge)
          badges.grant(account, badge, {
            worn: entry.worn ?? false,
            credentialLabel: entry.credentialLabel ?? '',
            rankCredentials: entry.rankCredentials ?? [],
          })
      }
    },
    shown: (account) => badges.shownOn(account),
    certified: (account) => badges.certifiedOssIds(account),
  })
  const miniPrograms = createMiniProgramStore()
  const workspace = createWorkspaceStore()
  const youth = createYouthStore({ now })
  // chat user id -> service types of a provider (the chips of the conversation list)
  const serviceTags = new Map()
  const emoji = createEmojiStore()
  const chatView = createChatViewStore()
  const favorites = createFavoritesStore({ now })
  const groups = createGroupRegistry()
  const quickPhrases = createQuickPhraseStore()
  const community = createCommunityStore({ now })
  const businessNotices = createBusinessNoticeStore({ now })
  const referral = createReferralStore({ now })
  const accountOfChatUser = (userID) => accounts.list().find((account) => account.imUserId === userID) ?? null
  const chat = createChatService({
    appId: settings.chatAppId,
    sigKey: settings.chatSigKey,
    sigTtlMs: settings.chatSigTtlMs,
    serviceAdmin: settings.chatServiceAdmin,
    businessNoticeSender: settings.chatBusinessNoticeSender,
    now,
    knownUser: (userID) => accountOfChatUser(userID) !== null,
    profileOf: (userID) => accountOfChatUser(userID)?.nickname ?? null,
    afterSend: (message) => orderWorkbench.afterMessage(message),
    vouch: ({ from, ...message }) => {
      const sender = accountOfChatUser(from)
      return sender !== null && gifts.claimCard(sender, message)
    },
  })
  const relations = createRelationStore({ accounts, chat: chat.admin })
  const serviceOrders = createServiceOrderStore({
    now,
    accounts,
    wallet,
    providers,
    chat: chat.admin,
    groups,
    uploads,
    serviceAdmin: settings.chatServiceAdmin,
  })
  const quotes = createQuoteStore({ now, accounts, orders: serviceOrders, providers, workspace, chat: chat.admin })
  const splits = createSplitStore({ now, orders: serviceOrders, providers, chat: chat.admin })
  const orderWorkbench = createOrderWorkbenchStore({ now, accounts, workspace, serviceOrders, wallet, chat: chat.admin, referral, security })
  serviceOrders.useHooks({
    assign: orderWorkbench.assign,
    systemPublished: orderWorkbench.systemPublished,
    settled: orderWorkbench.settled,
    disputeDecided: orderWorkbench.disputeDecided,
  })
  quotes.useRoster({
    of: (account) => {
      const { workStatus, scopes, effectiveWelcomeMessage } = orderWorkbench.view(account)
      return { online: workStatus !== 'OFFLINE', scopes: scopes.map((scope) => `${scope.gameId}#${scope.serviceType}`), welcomeText: effectiveWelcomeMessage }
    },
    set: (account, { online, scopes, welcomeText }) => {
      if (online === undefined && scopes === undefined && welcomeText === undefined) return
      orderWorkbench.setStaff(account, {
        ...(online === undefined ? {} : { workStatus: online ? 'AVAILABLE' : 'OFFLINE' }),
        ...(scopes === undefined ? {} : { scopes: scopes.map((scope) => ({ gameId: scope.split('#')[0], serviceType: scope.split('#')[1] })) }),
        // A seeded welcome is the staff member's own, as if set in the workbench.
        ...(welcomeText === undefined
          ? {}
          : welcomeText.trim()
            ? { orderWelcomeMode: 'PERSONAL', orderWelcomeMessage: welcomeText.trim() }
            : { orderWelcomeMode: 'PLATFORM' }),
      })
    },
  })
  const listBadges = createListBadgeStore({ now })
  const membership = createMembershipStore({
    now,
    entitlement: (account, { active, level }) => serviceOrders.setEntitlement(account, { active, level }),
    // The directions in service count; the ones a grace suspended do not.
    usage: (account) => {
      const directions = (providers.ofAccount(account)?.authorizations ?? []).filter((item) => item.status === 'APPROVED')
      return { games: new Set(directions.map((item) => String(item.gameId))).size, directions: directions.length }
    },
    vip: (account, level, active) => listBadges.setVip(account, level, active),
    directions: {
      suspend(account) {
        const served = (providers.ofAccount(account)?.authorizations ?? []).filter((item) => item.status === 'APPROVED')
        for (const item of served) item.status = 'SUSPENDED'
        return served.map((item) => ({ gameId: String(item.gameId), serviceType: item.serviceType }))
      },
      restore(account, scopes) {
        const back = new Set(scopes.map((scope) => `${scope.gameId}#${scope.serviceType}`))
        for (const item of providers.ofAccount(account)?.authorizations ?? [])
          if (item.status === 'SUSPENDED' && back.has(`${item.gameId}#${item.serviceType}`)) item.status = 'APPROVED'
      },
    },
  })
  // Membership orders are paid on the same payment page as recharges.
  wallet.registerPayable({
    find: (orderNo) => membership.order(orderNo),
    settle: (order) => membership.settle(order, accounts.byKey),
    close: (order) => membership.close(order),
  })
  const onboarding = createOnboardingStore({ now, accounts, wallet, providers, workspace, membership })
  // Whether a provider operates follows its contracts on the clock.
  providers.linkContracts((accountId) => onboarding.contractsOf({ id: accountId }))
  const hr = createHrStore({ now, workspace, onboarding })
  // account id (text) -> the operator's reason an account may not apply
  const applicationBlocks = new Map()
  // Whether an account may file a provider application, as the capabilities answer says.
  function eligibility(account) {
    const staff = workspace.rolesOf(account).length > 0
    const status = security.wallet(account)
    const realNameVerified = status.kycStatus === '1'
    const walletActive = appSettings.current.features.walletEnabled === true && status.walletStatus === '3'
    const open = onboarding.currentApplication(account)
    const openApplication = open !== null && !['APPROVED', 'PARTIALLY_APPROVED', 'REJECTED', 'CANCELLED'].includes(open.status)
    const blockReason = staff
      ? '平台客服不能申请成为大神'
      : !realNameVerified
        ? '请先完成实名认证'
        : !walletActive
          ? '钱包未开通或暂不可用'
          : (applicationBlocks.get(String(account.id)) ?? (openApplication ? '已有进行中的入驻申请' : ''))
    return {
      realNameVerified,
      walletActive,
      providerApplicationAllowed: blockReason === '',
      providerApplicationBlockReason: blockReason,
    }
  }
  // Deposit orders are paid on the same payment page.
  wallet.registerPayable({
    find: (orderNo) => onboarding.depositOrder(orderNo),
    settle: (order) => onboarding.settleOrder(order),
    close: (order) => onboarding.closeOrder(order),
  })
  const captcha = createCaptchaStore({ now, ttlMs: settings.captchaTtlMs, enabled: settings.captchaEnabled })
  const scanLogin = createScanLoginStore({ now, ttlMs: settings.scanLoginTtlMs, qrBase: 'quillo://scan-login' })
  const registerConfig = { ...DEFAULT_REGISTER_CONFIG }
  // Route name -> { status, code, msg, delayMs }: what that route does instead of its work.
  const faults = new Map()
  // How a request without a valid token is refused: HTTP 200 with code 401, or HTTP 401.
  const auth = { unauthorizedStatus: 200 }

  function seed({ accounts: accountEntries = [], files = [] }) {
    const clash = accounts.clash(accountEntries)
    if (clash) throw badRequest(`账号已存在 ${clash.username}`)
    return {
      accounts: accounts.add(accountEntries).map((account) => ({ id: String(account.id), username: account.username })),
      files: files.map((file) =>
        uploads.put({ name: file.name, type: file.type ?? 'application/octet-stream', data: Buffer.from(file.contentBase64, 'base64') }),
      ),
    }
  }

  function reset() {
    accounts.clear()
    tokens.clear()
    uploads.clear()
    stats.clear()
    smsCodes.clear()
    appSettings.reset()
    security.clear()
    feedback.clear()
    growth.clear()
    reports.clear()
    notificationSettings.clear()
    wallet.clear()
    premiumIds.clear()
    starShow.clear()
    miniPrograms.clear()
    providers.clear()
    badges.clear()
    gifts.clear()
    workspace.clear()
    youth.clear()
    serviceTags.clear()
    emoji.clear()
    chatView.clear()
    favorites.clear()
    groups.clear()
    quickPhrases.clear()
    faults.clear()
    clockOffsetMs = 0
    auth.unauthorizedStatus = 200
    captcha.clear()
    scanLogin.clear()
    Object.assign(registerConfig, DEFAULT_REGISTER_CONFIG)
    chat.reset()
    serviceOrders.clear()
    quotes.clear()
    splits.clear()
    orderWorkbench.clear()
    referral.clear()
    membership.clear()
    onboarding.clear()
    hr.clear()
    applicationBlocks.clear()
    seed(SEED)
    // Seeded staff roles and provider identities.
    workspace.seed(SEED.accounts, (username) => accounts.list().find((account) => account.username === username))
    // The demo account has checked in the two days before today and filed two reports.
    const demo = accounts.list().find((account) => account.username === 'demo')
    if (demo) growth.seed(demo, [1, 2])
    reports.seed(demo)
    // The seeded provider account and a few generated providers fill the market.
    providers.seed(accounts.list().find((account) => account.username === 'provider'))
    relations.clear()
    listBadges.clear()
    seedRelations({ accounts, relations, listBadges, chat: chat.admin, quotes })
    community.clear()
    seedCommunity({ accounts, community, now })
    businessNotices.clear()
    seedBusinessNotices({ accounts, notices: businessNotices })
    // The demo player has 1000 beans to give gifts with.
    if (demo) gifts.setBalance(demo, 100000)
  }
  reset()

  return {
    now,
    accounts,
    serviceTags,
    relations,
    listBadges,
    tokens,
    uploads,
    stats,
    smsCodes,
    appSettings,
    security,
    feedback,
    growth,
    reports,
    notificationSettings,
    gifts,
    wallet,
    premiumIds,
    starShow,
    miniPrograms,
    providers,
    badges,
    serviceOrders,
    quotes,
    splits,
    orderWorkbench,
    membership,
    workspace,
    emoji,
    quickPhrases,
    youth,
    faults,
    auth,
    captcha,
    scanLogin,
    registerConfig,
    chat,
    chatView,
    favorites,
    groups,
    community,
    businessNotices,
    referral,
    onboarding,
    hr,
    eligibility,
    setApplicationBlock(account, reason) {
      if (reason) applicationBlocks.set(String(account.id), reason)
      else applicationBlocks.delete(String(account.id))
      return eligibility(account)
    },
    seed,
    reset,
    shiftClock(ms) {
      clockOffsetMs += ms
      // Order timeouts that passed take effect now, each at its own deadline.
      serviceOrders.sweep()
      quotes.sweep()
      // Memberships that expired end, and their graces start.
      membership.sweep(accounts.byKey)
      onboarding.sweep()
      return { offsetMs: clockOffsetMs, now: now() }
    },
    // The account behind a request's bearer token, else the refusal the client expects.
    user(authorization) {
      const userId = tokens.accessUser(bearerToken(authorization))
      const account = userId === null ? null : accounts.byId(userId)
      if (!account) throw httpRefusal(auth.unauthorizedStatus, UNAUTHORIZED_MSG, 401)
      return account
    },
    // What the admin API shows: no password, hash, token or signature in it. Its ids are
    // text, so a script reading them with JSON.parse keeps every digit.
    snapshot() {
      return {
        accounts: accounts
          .list()
          .map(({ id, username, nickname, phonenumber, sex, imUserId }) => ({ id: String(id), username, nickname, phonenumber, sex, imUserId })),
        tokens: tokens.counts(),
        uploads: uploads.summary(),
        stats: stats.snapshot(),
        // Counts only: a live SMS code is read through its own admin call.
        smsCodes: smsCodes.count(),
        feedback: feedback.count(),
        reports: reports.count(),
        notificationSettings: notificationSettings.count(),
        clock: { offsetMs: clockOffsetMs, now: now() },
        faults: Object.fromEntries(faults),
        auth: { ...auth },
        signin: { captchaEnabled: captcha.enabled, registerConfig: { ...registerConfig } },
        chat: chat.admin.snapshot(),
      }
    },
  }
}
