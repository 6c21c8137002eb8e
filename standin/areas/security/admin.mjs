// The account security admin call, under /__admin/ (loopback only): the wallet, identity
// check and cancellation moved along.
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'

const walletValues = {
  type: 'object',
  minProperties: 1,
  properties: {
    walletStatus: { enum: ['0', '1', '2', '3', '4'] },
    kycStatus: { enum: ['', '0', '1', '2'] },
    realName: { type: 'string', maxLength: 64 },
    rejectReason: { type: 'string', maxLength: 200 },
    kycPhotoRequired: { type: 'boolean' },
  },
  additionalProperties: false,
}

const cancelDecision = {
  type: 'object',
  required: ['status'],
  properties: { status: { enum: ['approved', 'rejected'] }, auditNote: { type: 'string', maxLength: 200 } },
  additionalProperties: false,
}

const accountSecurityBody = {
  type: 'object',
  required: ['username'],
  minProperties: 2,
  properties: {
    username: { type: 'string', minLength: 1, maxLength: 64 },
    wallet: walletValues,
    cancel: cancelDecision,
    // Set as the SMS-checked route would; only its salted digest is kept.
    fundPassword: { type: 'string', pattern: '^[0-9]{6}$' },
  },
  additionalProperties: false,
}

export default async function securityAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  // Moves an account's wallet and identity check along, or decides its cancellation.
  app.post('', { schema: { body: accountSecurityBody } }, async (request) => {
    const { username, wallet, cancel, fundPassword } = request.body
    const account = state.accounts.named(username)
    if (cancel) {
      const application = state.security.cancellation(account)
      if (application?.status !== 'applied') throw new Refusal(409, '该账号没有审核中的注销申请')
      state.security.setCancellation(account, { ...application, status: cancel.status, auditNote: cancel.auditNote ?? '' })
    }
    if (wallet) state.security.changeWallet(account, wallet)
    if (fundPassword) state.security.setFundPassword(account, fundPassword)
    return ok({
      wallet: state.security.wallet(account),
      cancel: state.security.cancellation(account),
    })
  })
}
