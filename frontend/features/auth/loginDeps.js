/*
 * What the sign-in screens take from other areas, gathered in one object so that
 * tests hand the views fakes (provide LOGIN_DEPS) instead of the real services.
 */
import QRCode from 'qrcode'
import { getAppInstanceProfile } from '../../app/shell.js'
import { recordCurrentAccount } from '../accounts/accountDirectory.js'
import { imService } from '../chat/index.js'
import { accountSecurityRepository } from '../security/index.js'
import { authRepository } from './authRepository.js'

export const LOGIN_DEPS = Symbol('loginDeps')

export const QR_OPTIONS = Object.freeze({ errorCorrectionLevel: 'H', margin: 1, width: 368, color: Object.freeze({ dark: '#18182A', light: '#FFFFFF' }) })

// Automatic sign-in is offered only in the default instance profile; an unknown
// profile counts as another one.
async function isDefaultAppInstance() {
  try {
    return (await getAppInstanceProfile())?.isDefault === true
  } catch {
    return false
  }
}

export function createLoginDeps() {
  return {
    auth: authRepository,
    loadCaptcha: () => accountSecurityRepository.loadCaptcha(),
    chatLogin: (imUserId, userSig) => imService.login(imUserId, userSig),
    chatLogout: () => imService.logout(),
    recordCurrentAccount,
    isDefaultAppInstance,
    renderQrCode: (text) => QRCode.toDataURL(text, QR_OPTIONS),
  }
}
