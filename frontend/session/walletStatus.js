// The account's wallet and identity status as the server states it, and what it means:
// whether the wallet can pay and whether it still needs opening. Every area that moves
// or earns money reads it before offering the action; the server refuses it as well.
import { asObject, bool, decodeData, field, text, toApiError } from '../api/envelope.js'
import { http } from '../api/http.js'

export const WALLET_STATUS_PATH = '/app/wallet/status'
export const WALLET_STATUS_FALLBACK = '获取钱包状态失败'

const WALLET_STATES = { '': 'notOpened', 0: 'notOpened', 1: 'pendingSetup', 2: 'reviewing', 3: 'active', 4: 'frozen' }
const KYC_STATES = { '': 'none', 0: 'pending', 1: 'approved', 2: 'rejected' }

export const stateOf = (table, key) => (Object.hasOwn(table, key) ? table[key] : 'unknown')
export const walletStateOf = (value) => stateOf(WALLET_STATES, text(value))
export const kycStateOf = (value) => stateOf(KYC_STATES, text(value))

export function walletStatusFrom(data) {
  const source = asObject(data) ?? {}
  const photoRequired = field(source, 'kycPhotoRequired')
  return {
    enabled: bool(field(source, 'walletEnabled')),
    state: walletStateOf(field(source, 'walletStatus')),
    fundPasswordSet: bool(field(source, 'fundPasswordSet')),
    kycState: kycStateOf(field(source, 'kycStatus')),
    realName: text(field(source, 'realName')),
    rejectReason: text(field(source, 'rejectReason')),
    kycPhotoRequired: photoRequired === undefined || photoRequired === null ? true : bool(photoRequired),
  }
}

export async function loadWalletStatus(api = http) {
  try {
    return walletStatusFrom(decodeData((await api.get(WALLET_STATUS_PATH)).data, WALLET_STATUS_FALLBACK))
  } catch (error) {
    throw toApiError(error, WALLET_STATUS_FALLBACK)
  }
}

// status: a wallet status as loadWalletStatus answers it.
export const walletReady = (status) => status.enabled === true && status.state === 'active'

export const needsWalletSetup = (status) => status.state === 'notOpened' || (status.kycState !== 'approved' && !status.fundPasswordSet)
