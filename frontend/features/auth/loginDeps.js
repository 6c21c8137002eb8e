/*
 * What the sign-in screens take from other areas, gathered in one object so that
 * tests hand the views fakes (provide LOGIN_DEPS) instead of the real services.
 */
import QRCode from 'qrcode'
import { accountDirectory } from '../../session/accountDirectory.js'
import { imService } from '../../session/chat/imService.js'
import { currentUser } from '../../session/currentUser.js'
import { accountSecurityRepository } from '../security/index.js'
import { authRepository } from './authRepository.js'
import { isDefaultAppInstance } from './instanceProfile.js'

export const LOGIN_DEPS = Symbol('loginDeps')

export const QR_OPTIONS = Object.freeze({ errorCorrectionLevel: 'H', margin: 1, width: 368, color: Object.freeze({ dark: '#18182A', light: '#FFFFFF' }) })

export function createLoginDeps() {
  return {
    auth: authRepository,
    user: currentUser,
    loadCaptcha: () => accountSecurityRepository.loadCaptcha(),
    chatLogin: (imUserId, userSig) => imService.login(imUserId, userSig),
    chatLogout: () => imService.logout(),
    recordCurrentAccount: accountDirectory.recordCurrentAccount,
    isDefaultAppInstance,
    renderQrCode: (text) => QRCode.toDataURL(text, QR_OPTIONS),
  }
}
