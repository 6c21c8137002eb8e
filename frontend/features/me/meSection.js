// The page's one "me" controller, joined to the account's roles, the user record, the
// server's settings and the wallet status.
import {
  OPEN_PROVIDER_DESK_EVENT,
  OPEN_USER_PROFILE_EVENT,
  SERVICE_ORDERS_CHANGED_EVENT,
  USER_PROFILE_UPDATED_EVENT,
  listenBroadcast,
  raisePageEvent,
} from '../../app/events.js'
import { toast } from '../../app/ui/toast.js'
import { appSettingRepository } from '../../session/appSettingRepository.js'
import { accountDirectory } from '../../session/accountDirectory.js'
import { currentUser } from '../../session/currentUser.js'
import { renameRememberedAccount } from '../auth/index.js'
import { contactsRepository } from '../contacts/index.js'
import { accountSecurityRepository, kycStatusLabel } from '../security/index.js'
import { loadBuyerOrderCounts } from '../orders/index.js'
import { onboardingEntryCard, onboardingEntryDecision, onboardingRepository } from '../provider/index.js'
import { providerIdentityStore, staffCapabilitiesStore } from '../../session/roles/roleStores.js'
import { YouthAction, youthModeGuard } from '../../session/youthMode/youthModeGuard.js'
import { createMeController } from './meController.js'
import { meRepository } from './meRepository.js'
import { needsWalletSetup } from '../../session/walletStatus.js'

function listenWindow(event, receive) {
  const handler = (e) => receive(e.detail)
  window.addEventListener(event, handler)
  return () => window.removeEventListener(event, handler)
}

function onVisible(run) {
  const handler = () => {
    if (document.visibilityState === 'visible') run()
  }
  document.addEventListener('visibilitychange', handler)
  return () => document.removeEventListener('visibilitychange', handler)
}

// What the onboarding entry's card and decision go by. A failed part leaves its fact
// unknown: the identity, the provider's record, eligibility (treated as not allowed).
async function onboardingFacts() {
  const identityKnown = await providerIdentityStore.refresh({ force: true }).then(
    () => true,
    () => false,
  )
  const provider = providerIdentityStore.isProvider
  const [profile, eligibility, application] = await Promise.all([
    provider
      ? meRepository.providerOperations().then(
          () => true,
          () => false,
        )
      : true,
    onboardingRepository.eligibility().catch(() => null),
    onboardingRepository.application().catch(() => null),
  ])
  return {
    identityKnown,
    provider,
    providerProfileFailed: !profile,
    staff: eligibility?.staff ?? staffCapabilitiesStore.isStaff,
    realNameVerified: eligibility?.realNameVerified ?? false,
    walletActive: eligibility?.walletActive ?? false,
    walletBlockReason: eligibility && !eligibility.walletActive ? eligibility.blockReason : '',
    allowed: eligibility?.allowed ?? false,
    blockReason: eligibility?.blockReason ?? '',
    application,
  }
}

const onboarding = {
  card: async () => onboardingEntryCard(await onboardingFacts()),
  async decide() {
    // The youth guard warns with the entry's own text.
    if (!providerIdentityStore.isProvider && youthModeGuard.blocks(YouthAction.applyProvider)) return { action: 'none' }
    return onboardingEntryDecision({ ...(await onboardingFacts()), youthRestricted: false })
  },
  warn: (message) => toast.warning(message),
  openDesk: () => raisePageEvent(OPEN_PROVIDER_DESK_EVENT, {}),
}

// A premium id bought: the account's id changes at once, in the user record, the account
// directory and the sign-in view's remembered accounts (its password signs in under it).
async function renameAccount({ number, oldNumber, level }) {
  currentUser.announceUser({ userInfo: currentUser.patchUser({ username: number, isPremiumId: true, ...(level ? { premiumLevel: level } : {}) }) })
  accountDirectory.renameActiveAccount(number)
  // The shell's store refusing leaves the old entry; "已更换为 <number>" said the new id.
  await renameRememberedAccount(oldNumber, number).catch(() => {})
}

export const meController = createMeController({
  roles: {
    staff: () => staffCapabilitiesStore.isStaff,
    provider: () => providerIdentityStore.isProvider,
    refreshProvider: async (force) => {
      await providerIdentityStore.refresh({ force })
      return providerIdentityStore.isProvider
    },
  },
  user: { cached: () => currentUser.user(), refresh: () => currentUser.refreshUser() },
  loadFeatures: () => appSettingRepository.getFeatures(),
  loadContact: () => appSettingRepository.getContact(),
  loadWalletStatus: () => accountSecurityRepository.loadWalletStatus(),
  loadOperations: () => meRepository.providerOperations(),
  loadOrderCounts: loadBuyerOrderCounts,
  walletLabels: { label: kycStatusLabel, needsSetup: needsWalletSetup },
  blocks: (action) => youthModeGuard.blocks(action),
  listen: (name, receive) => (name === 'profile' ? listenBroadcast(USER_PROFILE_UPDATED_EVENT, receive) : listenWindow(SERVICE_ORDERS_CHANGED_EVENT, receive)),
  onVisible,
  onboarding,
  renameAccount,
  people: {
    byName: (username) => contactsRepository.userByName(username),
    open: (detail) => raisePageEvent(OPEN_USER_PROFILE_EVENT, { ...detail, preferredPlacement: 'right' }),
    warn: (message) => toast.warning(message),
    error: (message) => toast.error(message),
  },
})
