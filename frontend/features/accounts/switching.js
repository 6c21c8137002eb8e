// The account switch over this page's services; loaded when a switch or an addition
// first runs.
import { endAuthSession, renewSessionCredentials } from '../../api/http.js'
import { authRepository } from '../auth/index.js'
import { imService } from '../../session/chat/imService.js'
import { accountDirectory } from '../../session/accountDirectory.js'
import { currentUser } from '../../session/currentUser.js'
import { createAccountSwitch } from './accountSwitch.js'

export const { establishStoredSession, switchToStoredAccount, prepareAdditionalLogin } = createAccountSwitch({
  user: currentUser,
  directory: accountDirectory,
  endAuthSession,
  renewSessionCredentials,
  resolveImUserIdFromUserInfo: (info) => authRepository.resolveImUserIdFromUserInfo(info),
  chatLogin: (imUserId, userSig) => imService.login(imUserId, userSig),
  chatLogout: () => imService.logout(),
})
