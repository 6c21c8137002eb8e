/*
 * The "me" section's controller, one for the page: the entry shown, what the entries'
 * visibility depends on (roles, feature flags, wallet status, the provider's operations
 * record, feedback availability), and the operations that switch entries. The rail starts
 * it when it mounts (a full load and the listeners) and its stop resets it to defaults.
 */
import { computed, reactive } from 'vue'
import { field } from '../../api/envelope.js'
import { DEFAULT_ENTRY, MeEntry, entryKeysOf, meEntryGroups } from './meEntries.js'

export const VISIBILITY_RELOAD_MS = 3000
export const WalletAction = Object.freeze({ recharge: 'recharge', withdraw: 'withdraw' })
// The youth guard's names for the guarded entries.
export const GUARDED_ENTRIES = Object.freeze({ [MeEntry.premiumId]: '购买靓号', [MeEntry.member]: '开通权益' })
// Entries a page may stay on while the rail does not list them.
const UNLISTED_STAYS = [MeEntry.onboarding, MeEntry.wallet]

export const UserLookupText = Object.freeze({ missing: '没有找到该用户', failed: '查询用户资料失败' })

const KYC_TONES = { approved: 'success', pending: 'warning', rejected: 'danger' }

function defaults() {
  return {
    entry: DEFAULT_ENTRY,
    orderKey: 0,
    walletKey: 0,
    walletAction: null,
    orderTab: null,
    walletEnabled: false,
    premiumIdPurchaseEnabled: false,
    featuresLoaded: false,
    feedbackDisabled: false,
    walletStatus: null,
    operations: { loaded: false, profileStatus: '' },
    ownsPremiumId: false,
    balance: '',
    orderCounts: { unpaid: 0, inService: 0, awaitingReview: 0 },
    // The onboarding entry's card ({ title, subtitle, trailing }), null until known.
    onboardingCard: null,
  }
}

const truthy = (value) => value === true || value === 1 || value === '1' || value === 'true'

/**
 * deps:
 *   roles: { staff(): bool, provider(): bool, refreshProvider(force) }
 *   user: { cached(): record|null, refresh(): Promise<record> }
 *   loadFeatures(), loadContact(), loadWalletStatus(), loadOperations(), loadOrderCounts()
 *   walletLabels: { label(status), needsSetup(status) }
 *   blocks(action): the youth guard, true (and warned) when blocked
 *   listen(event, fn) -> remover; onVisible(fn) -> remover; now()
 *   onboarding?: { card() -> entry card, decide() -> { action, message? },
 *                  warn(message), openDesk() }: the provider onboarding entry
 *   renameAccount?({ number, oldNumber, level }): the account's id changed (a premium id)
 */
export function createMeController(deps) {
  const state = reactive(defaults())
  const now = deps.now ?? (() => Date.now())
  let lastFullLoad = -Infinity
  let generation = 0
  let removers = []

  const facts = computed(() => ({
    staff: deps.roles.staff(),
    provider: deps.roles.provider(),
    operationsLoaded: state.operations.loaded,
    profileStatus: state.operations.profileStatus,
    walletEnabled: state.walletEnabled,
    premiumIdPurchaseEnabled: state.premiumIdPurchaseEnabled,
    feedbackDisabled: state.feedbackDisabled,
    ownsPremiumId: state.ownsPremiumId,
    kycLabel: state.walletStatus ? deps.walletLabels.label(state.walletStatus) : '',
    kycTone: KYC_TONES[state.walletStatus?.kycState] ?? 'muted',
    orderCounts: state.orderCounts,
    onboardingCard: state.onboardingCard,
  }))
  const groups = computed(() => meEntryGroups(facts.value))
  const listed = computed(() => entryKeysOf(groups.value))

  // A load whose answer arrives after a reset (or a newer reset) is dropped.
  const current = (token) => token === generation

  function readProfileFlags(record) {
    if (!record) return
    state.ownsPremiumId = truthy(field(record, 'isPremiumId'))
    state.balance = record.balance ?? ''
  }

  async function loadFlags() {
    const token = generation
    try {
      const record = await deps.user.refresh()
      if (current(token)) readProfileFlags(record)
    } catch {
      // the cached flags stay
    }
  }

  async function loadWalletStatus() {
    const token = generation
    try {
      const status = await deps.loadWalletStatus()
      if (current(token)) state.walletStatus = status
      return status
    } catch {
      return state.walletStatus
    }
  }

  async function loadOperations(force = false) {
    const token = generation
    // Not the store's present value: on a first start it is not known yet, and the entry
    // would stay missing until a later reload.
    const provider = await deps.roles.refreshProvider(force).catch(() => deps.roles.provider())
    if (!current(token)) return
    if (!provider) {
      state.operations = { loaded: false, profileStatus: '' }
      return
    }
    try {
      const record = await deps.loadOperations()
      if (current(token)) state.operations = { loaded: true, profileStatus: record.profileStatus }
    } catch {
      if (current(token)) state.operations = { loaded: false, profileStatus: '' }
    }
  }

  async function loadFeatures() {
    const token = generation
    try {
      const features = await deps.loadFeatures()
      if (!current(token)) return
      state.walletEnabled = features.walletEnabled === true
      state.premiumIdPurchaseEnabled = features.premiumIdPurchaseEnabled === true
    } catch {
      if (!current(token)) return
      state.walletEnabled = false
      state.premiumIdPurchaseEnabled = false
    }
    state.featuresLoaded = true
  }

  async function loadFeedback() {
    const token = generation
    try {
      const contact = await deps.loadContact()
      if (current(token)) state.feedbackDisabled = contact.feedbackDisabled === true
    } catch {
      // feedback stays as it was
    }
  }

  async function loadOrderCounts() {
    const token = generation
    try {
      const counts = await deps.loadOrderCounts()
      if (current(token) && counts) state.orderCounts = { ...state.orderCounts, ...counts }
    } catch {
      // the last counts stay
    }
  }

  async function loadOnboardingCard() {
    if (!deps.onboarding) return
    const token = generation
    try {
      const card = await deps.onboarding.card()
      if (current(token)) state.onboardingCard = card
    } catch {
      // the last card stays
    }
  }

  // The onboarding entry decides where it leads: a warning, verification, the wallet, the
  // provider desk, or the onboarding page.
  async function openOnboarding() {
    if (!deps.onboarding) {
      state.entry = MeEntry.onboarding
      return
    }
    const token = generation
    let decision
    try {
      decision = await deps.onboarding.decide()
    } catch {
      return
    }
    if (!current(token)) return
    if (decision.action === 'toast') deps.onboarding.warn(decision.message)
    else if (decision.action === 'kyc') await openKyc()
    else if (decision.action === 'wallet') openWallet()
    else if (decision.action === 'desk') deps.onboarding.openDesk()
    else if (decision.action === 'onboarding') state.entry = MeEntry.onboarding
  }

  async function loadEntries() {
    lastFullLoad = now()
    readProfileFlags(deps.user.cached())
    await Promise.all([loadFlags(), loadOrderCounts(), loadOperations(), loadFeedback(), loadFeatures(), loadOnboardingCard()])
    await loadWalletStatus()
  }

  // ---- switching ----

  function selectSection(key) {
    if (Object.hasOwn(GUARDED_ENTRIES, key) && deps.blocks(GUARDED_ENTRIES[key])) return false
    if (key === MeEntry.kyc) {
      void openKyc()
      return true
    }
    if (key === MeEntry.onboarding) {
      void openOnboarding()
      return true
    }
    if (key === MeEntry.wallet) {
      state.walletAction = null
      state.walletKey += 1
    }
    if (key === MeEntry.orders) {
      state.orderTab = null
      state.orderKey += 1
    }
    state.entry = key
    return true
  }

  function openWallet(action = null) {
    state.walletAction = Object.values(WalletAction).includes(action) ? action : null
    state.walletKey += 1
    state.entry = MeEntry.wallet
  }

  function openOrders(tab = null) {
    state.orderTab = tab ?? null
    state.orderKey += 1
    state.entry = MeEntry.orders
  }

  function show(key) {
    if (key === MeEntry.orders) openOrders()
    else selectSection(key)
  }

  // The wallet page when the wallet must be set up first, else the verification page.
  async function openKyc() {
    const status = await loadWalletStatus()
    if (!status || status.enabled !== true || deps.walletLabels.needsSetup(status)) openWallet()
    else state.entry = MeEntry.kyc
  }

  // The pane's rule: an entry no longer listed gives way to the first one listed.
  // Verification changed what the wallet, the flags and the onboarding entry say (its
  // card reads eligibility and the application): all three are asked again.
  async function verificationChanged() {
    await Promise.all([loadWalletStatus(), loadFlags(), loadOnboardingCard()])
  }

  // An invited user's row: the person is looked up by user name and their card opened.
  async function openUserProfile({ username, anchor = null } = {}) {
    try {
      const found = await deps.people.byName(username)
      if (found) deps.people.open({ userId: found.imUserId, anchorEl: anchor })
      else deps.people.warn(UserLookupText.missing)
    } catch (error) {
      deps.people.error(error?.message || UserLookupText.failed)
    }
  }

  function settleEntry() {
    if (listed.value.length === 0 || listed.value.includes(state.entry) || UNLISTED_STAYS.includes(state.entry)) return
    state.entry = listed.value[0]
  }

  // ---- life ----

  function start() {
    stop()
    void loadEntries()
    removers = [
      deps.listen('profile', (detail) => readProfileFlags(detail?.userInfo ?? deps.user.cached())),
      deps.listen('orders', () => void loadOrderCounts()),
      deps.onVisible(() => {
        if (now() - lastFullLoad >= VISIBILITY_RELOAD_MS) void loadEntries()
      }),
    ]
    return stop
  }

  function stop() {
    removers.splice(0).forEach((remove) => remove())
    generation += 1
    lastFullLoad = -Infinity
    Object.assign(state, defaults())
  }

  return {
    state,
    groups,
    listed,
    start,
    stop,
    loadEntries,
    loadFlags,
    loadWalletStatus,
    loadOperations,
    selectSection,
    openWallet,
    openOrders,
    show,
    openKyc,
    openOnboarding,
    loadOnboardingCard,
    settleEntry,
    // The purchase's { number, oldNumber, level }: the account takes the new id at once.
    premiumIdBought(result) {
      state.ownsPremiumId = true
      if (result?.number) void deps.renameAccount?.(result)
    },
    openUserProfile,
    verificationChanged,
  }
}
