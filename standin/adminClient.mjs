// Calls the stand-in's admin API (/__admin/) over HTTP, for tests and demo scripts.
// Each method answers the envelope's data and throws on anything but code 200.
export function createAdminClient(origin) {
  async function call(method, path, body) {
    const response = await fetch(`${origin}/__admin/${path}`, {
      method,
      ...(body === undefined ? {} : { headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }),
    })
    const envelope = await response.json().catch(() => null)
    if (!response.ok || envelope?.code !== 200) {
      throw new Error(`standin admin ${path}: HTTP ${response.status} ${envelope ? `${envelope.code} ${envelope.msg}` : '(no envelope)'}`)
    }
    return envelope.data
  }
  return {
    reset: () => call('POST', 'reset'),
    seed: (data) => call('POST', 'seed', data),
    state: () => call('GET', 'state'),
    shiftClock: (ms) => call('POST', 'clock', { ms }),
    // fault: { status?, code?, msg?, delayMs? }, or null to switch the route's failure off.
    setFault: (route, fault) => call('POST', 'faults', { route, fault }),
    setUnauthorizedStatus: (status) => call('POST', 'auth', { unauthorizedStatus: status }),
    expireAccessTokens: () => call('POST', 'expire-access-tokens'),
    revokeRefreshTokens: () => call('POST', 'revoke-refresh-tokens'),
    stats: () => call('GET', 'stats'),
    resetStats: () => call('POST', 'reset-stats'),
    signin: {
      setCaptchaEnabled: (enabled) => call('POST', 'signin/captcha', { enabled }),
      // { uuid, code, expireAt, expired } of a captcha not yet used.
      captcha: (uuid) => call('GET', `signin/captcha?uuid=${encodeURIComponent(uuid)}`),
      // Any of registerUser, registerEmail, registerSms, registerInviteCode, inviteRequired.
      setRegisterConfig: (switches) => call('POST', 'signin/register-config', switches),
      // Newest first: { sid, status, confirmedUserId, expireAt, clientType, clientName, createdAt }.
      scanSessions: () => call('GET', 'signin/scan-sessions'),
      confirmScan: (sid, username) => call('POST', 'signin/scan-sessions/confirm', { sid, username }),
      cancelScan: (sid) => call('POST', 'signin/scan-sessions/cancel', { sid }),
      expireScan: (sid) => call('POST', 'signin/scan-sessions/expire', { sid }),
    },
    // SMS codes of every purpose as the phone receives them: the live code of a number
    // ({ code, expiresAt }, or null once spent, dropped or expired), or one sent as the
    // gateway would.
    sms: {
      code: (phonenumber, type) => call('GET', `sms-codes?${new URLSearchParams({ phonenumber, type })}`),
      send: (phonenumber, type) => call('POST', 'sms-codes', { phonenumber, type }),
    },
    // groups: { features?, verifyPolicy?, contact?, update? }, each changed member by member.
    setAppSettings: (groups) => call('POST', 'app-settings', groups),
    // values: { wallet?: { walletStatus?, kycStatus?, realName?, rejectReason?, kycPhotoRequired? },
    //           cancel?: { status: 'approved' | 'rejected', auditNote? }, fundPassword? }
    setAccountSecurity: (username, values) => call('POST', 'account-security', { username, ...values }),
    // Youth mode of an account: its status with the account's clock, set up with any of
    // enabled, forced, promptEnabled, dailyMinutes, usedSeconds, curfewStart, curfewEnd,
    // resetCooldownHours; shiftClock moves only that account's youth-mode clock.
    youth: {
      state: (username) => call('GET', `youth?${new URLSearchParams({ username })}`),
      setup: (username, values) => call('POST', 'youth', { username, ...values }),
      shiftClock: (username, ms) => call('POST', 'youth/clock', { username, ms }),
    },
    // values: { status?: 'submitted' | 'processing' | 'closed', reply? }
    replyFeedback: (id, values) => call('POST', 'app-settings/feedback/reply', { id, ...values }),
    // Every report filed, newest first ({ id, reporter, targetUsername, sceneType,
    // reasonCode, content, evidenceOssIds, evidenceUrls, status, ... }); the operator's
    // decision { status, resultAction?, banDurationCode?, scope?, publicReply? }; the
    // published penalties as the client reads them.
    reports: {
      list: () => call('GET', 'reports'),
      last: async () => (await call('GET', 'reports'))[0] ?? null,
      decide: (id, decision) => call('POST', 'reports/decide', { id, ...decision }),
      blackroom: () => call('GET', 'reports/blackroom'),
      // { username, scope 'ACCOUNT' | 'COMMUNITY', reasonLabel, reasonDetail?, banDurationCode
      // "forever" or "Nd" }: a penalty published now, answered as the client reads it.
      addBlackroom: (record) => call('POST', 'reports/blackroom', record),
    },
    // What an account stored of its notification settings: { stored, setting } (the server's form).
    notificationSettings: (username) => call('GET', `notification-settings?${new URLSearchParams({ username })}`),
    // Custom emoji of an account: { favorites, owned, panel, purchases: [{ packId, priceCents, at }] };
    // grant makes the account own a pack without buying it.
    // An account's own quick phrases by role.
    quickPhrases: (username) => call('GET', `quick-phrases?${new URLSearchParams({ username })}`),
    emoji: {
      holdings: (username) => call('GET', `emoji?${new URLSearchParams({ username })}`),
      grant: (username, packId) => call('POST', 'emoji/grant', { username, packId }),
      // { title, priceCents?, stickerCount } -> { id, stickerCount }
      addPack: (pack) => call('POST', 'emoji/packs', pack),
    },
    // Bean balances in cents, and reviewed orders whose buyer may send their provider a gift.
    gifts: {
      balance: async (username) => (await call('GET', `gifts/balance?${new URLSearchParams({ username })}`)).balanceCents,
      setBalance: (username, balanceCents) => call('PUT', 'gifts/balance', { username, balanceCents }),
      // lost: { mode: 'drop' | 'delay', delayMs?, count? }: the next chat gift payments go
      // through but their answers are lost.
      loseAnswers: (username, lost) => call('POST', 'gifts/lost-answers', { username, ...lost }),
      addOrder: (order) => call('POST', 'gifts/orders', order),
    },
    // The wallet ledger as the operator, the payment service and the real-name service see
    // it. A route's answer is lost after its work with setFault(name, { lose, count?, delayMs? }).
    wallet: {
      // { status, balanceCents, income, payout, withdrawals, logs, flows }
      state: (username) => call('GET', `wallet?${new URLSearchParams({ username })}`),
      setBalance: (username, balanceCents) => call('PUT', 'wallet/balance', { username, balanceCents }),
      // income: { changeCents, bizType?, title?, exempt?, lockDays? }
      addIncome: (username, income) => call('POST', 'wallet/income', { username, ...income }),
      // entries: [{ changeCents, bizType, bizId?, remark?, createdAt? "YYYY-MM-DD HH:mm:ss" }]
      addLogs: (username, entries) => call('POST', 'wallet/logs', { username, entries }),
      // Newest first: { orderNo, channel, amountCents, status }.
      recharges: (username) => call('GET', `wallet/recharges?${new URLSearchParams({ username })}`),
      settleRecharge: (orderNo) => call('POST', 'wallet/recharges/settle', { orderNo }),
      closeRecharge: (orderNo) => call('POST', 'wallet/recharges/close', { orderNo }),
      // status: 'processing' | 'paid' | 'rejected' | 'failed'
      decideWithdrawal: (withdrawNo, status, reason) => call('POST', 'wallet/withdrawals/decide', { withdrawNo, status, ...(reason ? { reason } : {}) }),
      // Newest first, numbers masked: { username, realName, idCard, status, reason, at }.
      kycSubmissions: () => call('GET', 'wallet/kyc'),
      decideKyc: (username, status, reason) => call('POST', 'wallet/kyc/decide', { username, status, ...(reason ? { reason } : {}) }),
      refuseIdentity: (idCard, reason) => call('POST', 'wallet/kyc/refusals', { idCard, reason }),
      setRules: (rules) => call('POST', 'wallet/rules', rules),
    },
    // entries: [{ number, level 'S' | 'A' | 'B', priceCents }] join the store's pool.
    premiumIds: {
      add: (entries) => call('POST', 'premium-ids', { entries }),
      purchases: (username) => call('GET', `premium-ids/purchases?${new URLSearchParams({ username })}`),
    },
    // "星秀": video ids served next to an account (3199 is the undecodable clip), a video's
    // title (`repeat` times over, until the next reset), and an account's favorites as
    // stored, newest first.
    starShow: {
      queue: (username, ids) => call('POST', 'star-show/queue', { username, ids }),
      setTitle: (id, title, repeat = 1) => call('POST', 'star-show/title', { id, title, repeat }),
      favorites: (username) => call('GET', `star-show/favorites?${new URLSearchParams({ username })}`),
    },
    // The listed mini programs replaced (a web entry's `page` names a stand-in page under
    // /mini/pages/), and how often the weather widget and each page were asked for
    // ({ weather, pages: { name: count } }).
    miniPrograms: {
      setList: (entries) => call('POST', 'mini-programs/list', { entries }),
      requests: () => call('GET', 'mini-programs/requests'),
    },
    // The provider store: providers seeded in bulk ([entry with an optional username of
    // the account behind it], and `generate` more without one; answers { publicUserIds }),
    // the order policy, and the public ids an account has favourited, newest first.
    market: {
      addProviders: (providers, generate = 0) => call('POST', 'market/providers', { providers, generate }),
      setPolicy: (policy) => call('POST', 'market/policy', policy),
      favorites: (username) => call('GET', `market/favorites?${new URLSearchParams({ username })}`),
    },
    // Badges: grant one to an account ({ worn?, expireInMs? }), set an owned badge's status
    // (SUSPENDED, REVOKED, ...), approve or reject an application, read an account's badges
    // (with `activeNow` on the clock) and applications, and put an uploaded picture on a
    // provider's cover as the page editor would (verified when it is a certified photo).
    badges: {
      grant: (username, badgeCode, options = {}) => call('POST', 'badges/grant', { username, badgeCode, ...options }),
      setStatus: (username, badgeCode, status) => call('POST', 'badges/status', { username, badgeCode, status }),
      approve: (applicationId) => call('POST', 'badges/decide', { applicationId: String(applicationId), approve: true }),
      reject: (applicationId, reason = '') => call('POST', 'badges/decide', { applicationId: String(applicationId), approve: false, reason }),
      owned: (username) => call('GET', `badges/owned?${new URLSearchParams({ username })}`),
      applications: (username) => call('GET', `badges/applications?${new URLSearchParams({ username })}`),
      setCover: (username, ossId) => call('POST', 'badges/cover', { username, ossId: String(ossId) }),
    },
    // Provider onboarding as HR and the platform drive it: assign(username, hrUsername),
    // hrAction(username, hrUsername, 'START_COMMUNICATION' | 'REJECT', reason?),
    // createContract(username, hrUsername, { startTime, endTime, attachmentOssIds? }) answers
    // { contractNo }; staffCopies(contractNo, ossIds); verify(contractNo, approved, reason?);
    // decideIntent(username, intentId, approved, reason?); the payment service settles or
    // closes a deposit order once; decideRefund(contractNo, status, reason?); deduct(contractNo,
    // { gameId, serviceType, cents, reason?, entryType? }); terminate(contractNo, reason?);
    // setEntitlement(username, { maxGames?, maxServicesPerGame?, vipLevel?, levelName?,
    // vipActive? }); setDeposit(perDirectionCents); block(username, reason | null).
    onboarding: {
      state: (username) => call('GET', `onboarding?${new URLSearchParams({ username })}`),
      setEntitlement: (username, values) => call('POST', 'onboarding/entitlement', { username, ...values }),
      setDeposit: (perDirectionCents) => call('POST', 'onboarding/deposit', { perDirectionCents }),
      block: (username, blockReason) => call('POST', 'onboarding/eligibility', { username, blockReason }),
      assign: (username, hrUsername) => call('POST', 'onboarding/assign', { username, hrUsername }),
      hrAction: (username, hrUsername, action, reason) =>
        call('POST', 'onboarding/action', {
          username,
          hrUsername,
          action,
          ...(reason ? { reason } : {}),
        }),
      createContract: (username, hrUsername, values) =>
        call('POST', 'onboarding/contract', {
          username,
          hrUsername,
          ...values,
        }),
      staffCopies: (contractNo, attachmentOssIds) =>
        call('POST', 'onboarding/staff-copies', {
          contractNo,
          attachmentOssIds,
        }),
      verify: (contractNo, approved, reason) =>
        call('POST', 'onboarding/verify', {
          contractNo,
          approved,
          ...(reason ? { reason } : {}),
        }),
      decideIntent: (username, intentId, approved, reason) =>
        call('POST', 'onboarding/intent', {
          username,
          intentId,
          approved,
          ...(reason ? { reason } : {}),
        }),
      settleOrder: (orderNo) => call('POST', 'onboarding/orders/settle', { orderNo }),
      closeOrder: (orderNo) => call('POST', 'onboarding/orders/close', { orderNo }),
      decideRefund: (contractNo, status, reason) =>
        call('POST', 'onboarding/refund', {
          contractNo,
          status,
          ...(reason ? { reason } : {}),
        }),
      deduct: (contractNo, values) => call('POST', 'onboarding/deduct', { contractNo, ...values }),
      terminate: (contractNo, reason) =>
        call('POST', 'onboarding/terminate', {
          contractNo,
          ...(reason ? { reason } : {}),
        }),
    },
    // Service orders. create(entry) places one order in any state between two accounts
    // ({ buyer | unregisteredBuyer: { nickname, phone? }, provider?, status?, gameId?, serviceType?, zoneId?, orderKind?, packageName?,
    // totalCents?, providerIncomeCents?, minLevel?, paidOutside?, orderSource?, externalOrderNo?, rating?, reviewText?,
    // afterSaleInMs?, ageMs?, frozen?, frozenReason?, disputeFrom?, disputeReason?,
    // proofs?: [{ kind, url?, uploader? }], events?: [{ title, description?, minutesAgo? }] })
    // and answers it as the operator sees it (escrowCents, deadline {kind, at} included);
    // createMany answers the ids. A HALL_OPEN order counts as paid outside. decideDispute:
    // { status 'PROCESSING' | 'RESOLVED' | 'REJECTED', decisionReason?, buyerRefundCents?,
    // providerSettlementCents?, depositPenaltyCents? } (resolved shares add up to the order
    // amount). setEntitlement: { active?, level?, maxConcurrent? }. Timeouts follow shiftClock.
    orders: {
      create: async (entry) => {
        const { ids } = await call('POST', 'orders', { orders: [entry] })
        return call('GET', `orders/order?${new URLSearchParams({ id: ids[0] })}`)
      },
      createMany: async (entries) => (await call('POST', 'orders', { orders: entries })).ids,
      get: (id) => call('GET', `orders/order?${new URLSearchParams({ id })}`),
      freeze: (id, reason = '') => call('POST', 'orders/freeze', { id, frozen: true, reason }),
      unfreeze: (id) => call('POST', 'orders/freeze', { id, frozen: false }),
      decideDispute: (id, decision) => call('POST', 'orders/dispute/decide', { id, ...decision }),
      setEntitlement: (username, values) => call('POST', 'orders/entitlement', { username, ...values }),
      // { incomeRateBasisPoints?, afterSaleDays?, proofTimeoutHours?, maxParts? (0: 5),
      // homeSelfService? (the market policy's switch) }
      setSettings: (values) => call('POST', 'orders/settings', values),
      // { groupId, present }: the hall's chat group and who has the hall open.
      hall: () => call('GET', 'orders/hall'),
      // Replaces the platform's package templates ({ gameId, serviceType, packageName,
      // priceCents, description?, durationMinutes?, serviceSpec?, groupId?, groupName?,
      // zoneIds? (all the game's zones when left out) }); answers [{ id, packageName }].
      setTemplates: (templates) => call('POST', 'orders/templates', { templates }),
    },
    // Quotes and consultations. setStaff(username, { role?, online?, scopes?: ["<gameId>#<TYPE>"],
    // welcomeText? }) makes an account order-service staff (role true grants it; scopes default
    // to every game and type; offline until set). get(id) answers a quote as the operator sees
    // it (children, amountCents, buyer and issuer user names, expireAt); of(username) every quote
    // the account is a party to, newest first. setPolicy({ minCents?, maxCents?, expireHours? }).
    // expire() ends the quotes whose time ran out (shiftClock does it too).
    quotes: {
      setStaff: (username, values) => call('POST', 'quotes/staff', { username, ...values }),
      get: (id) => call('GET', `quotes/quote?${new URLSearchParams({ id })}`),
      of: (username) => call('GET', `quotes/of?${new URLSearchParams({ username })}`),
      setPolicy: (values) => call('POST', 'quotes/policy', values),
      expire: () => call('POST', 'quotes/expire'),
    },
    // Split plans: get(orderId) answers { orderId, status, version, providerIncomeCents,
    // ownerCents (the owner's settled share), plan (as the owner sees it), slots: [{ slotNo,
    // status, percent, member (user name), amountCents (settled) }] }. maxParts and
    // proofTimeoutHours are orders.setSettings'.
    splits: {
      get: (orderId) => call('GET', `splits/plan?${new URLSearchParams({ orderId })}`),
    },
    // The order workbench: a staff member's profile ({ workStatus?, maxActiveTasks?, weight?,
    // scopes?: [{ gameId, serviceType }] | null }), a buyer's referrer by user name (null ends
    // it), and { staffCommissionBasisPoints?, referralRateBasisPoints?, customMinCents?,
    // customMaxCents? }. A PENDING_DISPATCH order may name its `staff` in orders.create.
    workbench: {
      setStaff: (username, values) => call('POST', 'workbench/staff', { username, ...values }),
      setReferrer: (username, referrer) => call('POST', 'workbench/referrer', { username, referrer }),
      setSettings: (values) => call('POST', 'workbench/settings', values),
    },
    // Referral relations: invitees joined to a referrer ([{ username, nickname?, avatar?,
    // userLevel?, vip?, premiumId?, premiumLevel?, daysAgo?, orderCount?, contributedCents? }]
    // and `generate` made-up ones; answers { count }), and { maxShareRate (a fraction or
    // null), linkEnabled }.
    referral: {
      addInvitees: (referrer, invitees, generate = 0) => call('POST', 'referral/invitees', { referrer, invitees, generate }),
      setConfig: (values) => call('POST', 'referral/config', values),
    },
    // The growth value of an account set outright (its level follows: 100 per level).
    setGrowthValue: (username, growthValue) => call('POST', 'growth', { username, growthValue }),
    // Provider membership. state: { username, status, entitlement (grace included), orders };
    // setStatus: { vipLevel?, active?, expireInMs? } (what HR changes; the order rules
    // follow); settle/close: the payment service's word on an order; setPlans: [{ id,
    // title, vipLevel, duration, durationUnit, priceCents, originalPriceCents,
    // firstPriceCents }]; setMemberRequired: whether taking orders needs a membership.
    // Expiry follows shiftClock.
    membership: {
      state: (username) => call('GET', `membership?${new URLSearchParams({ username })}`),
      setStatus: (username, values) => call('POST', 'membership/status', { username, ...values }),
      settle: (orderNo) => call('POST', 'membership/orders/settle', { orderNo }),
      close: (orderNo) => call('POST', 'membership/orders/close', { orderNo }),
      setPlans: (plans) => call('POST', 'membership/plans', { plans }),
      setMemberRequired: (memberRequired) => call('POST', 'membership/settings', { memberRequired }),
    },
    // Staff roles ("ORDER_SERVICE", "HR_SERVICE"), provider identity and the announcement
    // popup ({ id, title?, contentHtml, platform?, publishTime? }, or null) of the workspace.
    workspace: {
      setRole: (username, role, granted) => call('POST', 'workspace/roles', { username, role, granted }),
      setProvider: (username, provider) => call('POST', 'workspace/provider', { username, provider }),
      setAnnouncementPopup: (popup) => call('POST', 'workspace/announcement-popup', { popup }),
    },
    // The community: moments posted as their authors ([{ username, gameId, content?,
    // pictures?, minutesAgo?, repeat? (the content that many times, past the posting limit) }]
    // -> { ids }), restrictions ([{ code 'POST' | 'COMMENT',
    // label?, reason?, expireMinutes? }], [] lifts them), a moment's stored counts
    // (null once deleted) and a reset of everything posted.
    community: {
      seed: (moments) => call('POST', 'community/moments', { moments }),
      restrict: (username, items) => call('POST', 'community/restrict', { username, items }),
      moment: (id) => call('GET', `community/moment?${new URLSearchParams({ id })}`),
      reset: () => call('POST', 'community/reset'),
    },
    // Business notices: added for an account ([{ domain, title, content?, receiverRole?,
    // bizType?, bizId?, bizNo?, targetType?, targetId?, targetExtra?, actionRequired?,
    // read?, minutesAgo? }] -> { ids }; each also arrives as a chat notice from the notice
    // sender), and an account's notices as stored, newest first.
    notices: {
      add: (username, notices) => call('POST', 'notices/add', { username, notices }),
      list: (username) => call('GET', `notices/list?${new URLSearchParams({ username })}`),
    },
    // The service types of a chat user (["COMPANION", "COACHING"], [] for none).
    setServiceTags: (imUserId, serviceTypes) => call('POST', 'conversations/service-tags', { imUserId, serviceTypes }),
    // Follow relations by user name: an account's lists, care and remarks; and setting
    // them as that account would ({ following?, blocked?, care?, remark? }).
    relations: (username) => call('GET', `relations?${new URLSearchParams({ username })}`),
    setRelation: (username, target, changes) => call('POST', 'relations', { username, target, ...changes }),
    // What the conversation list's badges read.
    listBadges: {
      setVip: (username, vipLevel, vipActive = true) => call('POST', 'relations/list-badges/vip', { username, vipLevel, vipActive }),
      setAwaiting: (username, buyer, quoteId) => call('POST', 'relations/list-badges/awaiting', { username, buyer, quoteId }),
      setAnnouncements: (announcements) => call('POST', 'relations/list-badges/announcements', { announcements }),
    },
    // { title, contentHtml, coverUrl? (http or https: a banner too) }: published now, on top;
    // answers it with its id.
    publishAnnouncement: (announcement) => call('POST', 'relations/announcements', announcement),
    // `count` one-to-one conversations for `userID`, each peer sending one message.
    seedConversations: (userID, count, prefix) => call('POST', 'conversations/seed', { userID, count, ...(prefix ? { prefix } : {}) }),
    // Groups: an account's right to create them, and every group's marketplace record
    // ({ groupNo, imGroupId, groupType, notification, introduction, isPublic, gameId, ... }).
    groups: {
      setCanCreate: (username, canCreate) => call('POST', 'groups/can-create', { username, canCreate }),
      records: () => call('GET', 'groups/records'),
    },
    chatView: {
      // The forbidden-word list (its version goes up by one) and, optionally, its tip.
      setForbiddenWords: (words, tip) => call('POST', 'chat-view/forbidden-words', { words, ...(tip ? { tip } : {}) }),
      // `count` messages into one conversation: {userID, peerID} or {userID, groupID}.
      seedHistory: (history) => call('POST', 'chat-view/history', history),
    },
    favorites: {
      // { favorites, counts } of an account.
      of: (username) => call('GET', `favorites?username=${encodeURIComponent(username)}`),
      // fails true: every medium kept from now on has a failed copy ("2").
      setCopyFails: (fails) => call('POST', 'favorites/copy', { fails }),
    },
    chat: {
      addUsers: (users) => call('POST', 'chat/users', { users }),
      createGroup: (group) => call('POST', 'chat/groups', group),
      // Sends `message` as `from`, whoever that is, past membership and mute checks.
      inject: (from, message) => call('POST', 'chat/messages', { from, message }),
      // ttlSeconds may be negative: an already expired signature.
      sig: (userID, ttlSeconds) => call('POST', 'chat/sig', { userID, ...(ttlSeconds === undefined ? {} : { ttlSeconds }) }),
      relation: (userID, kind, userIDList, isAdd = true) => call('POST', 'chat/relations', { userID, kind, userIDList, isAdd }),
      setRemark: (userID, peerID, remark) => call('POST', 'chat/remark', { userID, peerID, remark }),
      // The user read the conversation on another device.
      readElsewhere: (userID, conversationID) => call('POST', 'chat/read', { userID, conversationID }),
      // failure: { code, message? } makes every call of op fail; null switches it off.
      setSwitch: (op, failure) => call('POST', 'chat/switches', { op, failure }),
      // rules: { nonMutualOneMessage?, userStatusUnsupported? }
      setRules: (rules) => call('POST', 'chat/rules', rules),
      drop: (userID) => call('POST', 'chat/drop', { userID }),
      // The user's next logged push (of `event`, when given) is withheld ('withhold': only a
      // catch-up gives it) or sent after the push that follows it ('reorder').
      misroutePush: (userID, mode, event) => call('POST', 'chat/push-faults', { userID, mode, ...(event ? { event } : {}) }),
      silence: (userID) => call('POST', 'chat/silence', { userID }),
      state: () => call('GET', 'chat/state'),
      // The messages of `conversationID` as `userID` sees them, oldest first.
      messages: (userID, conversationID) => call('GET', `chat/messages?${new URLSearchParams({ userID, conversationID })}`),
    },
  }
}
