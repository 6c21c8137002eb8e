// The page's one "me" controller, joined to the account's roles, the user record, the
// server's settings and the wallet status.
import { SERVICE_ORDERS_CHANGED_EVENT, USER_PROFILE_UPDATED_EVENT, listenBroadcast } from '../../app/events.js'
import { appSettingRepository } from '../../session/appSettingRepository.js'
import { currentUser } from '../../session/currentUser.js'
import { accountSecurityRepository, kycStatusLabel, needsWalletSetup } from '../security/index.js'
import { loadBuyerOrderCounts } from '../orders/index.js'
import { providerIdentityStore, staffCapabilitiesStore } from '../workspace/index.js'
import { youthModeGuard } from '../youth/index.js'
import { createMeController } from './meController.js'
import { meRepository } from './meRepository.js'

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

export const meController = createMeController({
  roles: {
    staff: () => staffCapabilitiesStore.state.staff === true,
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
})
