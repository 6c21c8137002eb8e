// The applicant's side of onboarding: eligibility answers come with the staff capabilities
// (workspace), the games open to onboarding (groups); here the application, its progress,
// the signing contract and its copies, the contract archive, the deposit with its payment
// orders and refund, renewal, and the entitlement. Every route serves the caller's own
// records only; the pay-order body carries the fund password and must come encrypted.
import { COPY_LIMIT, DEPOSIT_CHANNELS } from './rules.mjs'
import { YOUTH_APPLY_REFUSAL } from '../youth/state.mjs'
import { fundPasswordRefusal } from '../wallet/service.mjs'
import { centsText, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { gameById } from '../groups/state.mjs'
import { noQuery, object, recordId } from '../../schema.mjs'

const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
// Epoch milliseconds and three digits, as the client writes them; kept per caller.
const requestId = { type: 'string', pattern: '^[0-9]{13,16}$' }
const contractNo = { type: 'string', pattern: '^[A-Za-z0-9_-]{1,40}$' }
const ossIds = {
  type: 'array',
  maxItems: COPY_LIMIT,
  items: recordId,
  uniqueItems: true,
}

const applyBody = object(
  {
    intents: {
      type: 'array',
      minItems: 1,
      maxItems: 20,
      items: object(
        {
          gameId: recordId,
          serviceType: { enum: ['COMPANION', 'COACHING'] },
          zoneIds: {
            type: 'array',
            minItems: 1,
            maxItems: 50,
            items: recordId,
            uniqueItems: true,
          },
        },
        ['gameId', 'serviceType'],
      ),
    },
    requestId,
    agreementAccepted: { const: true },
  },
  ['intents', 'requestId', 'agreementAccepted'],
)
const cancelBody = object({ version, reason: { type: 'string', maxLength: 200 } }, ['version'])
const copyBody = object({ attachmentOssIds: { ...ossIds, minItems: 1 }, version }, ['attachmentOssIds', 'version'])
const contractParams = object({ contractId: recordId }, ['contractId'])
const noParams = object({ contractNo }, ['contractNo'])
const renewalBody = object({ requestId, contractNo }, ['requestId', 'contractNo'])
const withdrawBody = object({ version }, ['version'])
const channelQuery = object({ platform: { const: 'pc' } }, ['platform'])
const payBody = object(
  {
    payChannel: { type: 'string', maxLength: 16 },
    platform: { const: 'pc' },
    fundPassword: { type: 'string', maxLength: 32 },
  },
  ['payChannel', 'platform', 'fundPassword'],
)
const orderParams = object({ orderNo: { type: 'string', pattern: '^D[0-9]{14}$' } }, ['orderNo'])
const refundBody = object({ requestId, reason: { type: 'string', maxLength: 200 } }, ['requestId'])

const timeText = (ms) => (ms === null || ms === undefined ? '' : serverTimeText(ms))

export default async function onboardingRoutes(app, { state, origin }) {
  const store = state.onboarding
  // Deadlines that passed take effect before the caller's request is looked at.
  const own = (handler) => async (request, reply) => {
    store.sweep()
    return handler(request, request.account, reply)
  }
  const urlsOf = (ids) => ids.map((id) => fileUrl(origin(), id, state.uploads.get(id)?.name ?? 'file'))
  const nameOf = (accountKey) => state.accounts.list().find((account) => String(account.id) === accountKey) ?? null

  const wireIntent = (intent) => {
    const game = gameById(intent.gameId)
    return {
      ...intent,
      gameName: game?.gameName ?? '',
      gameIconUrl: game?.iconUrl ?? '',
      zoneNames: intent.zoneIds.map((id) => game?.zones.find((zone) => zone.id === id)?.zoneName ?? ''),
    }
  }
  function wireApplication(application) {
    const hr = application.hr ? nameOf(application.hr) : null
    const first = application.intents[0]
    return {
      id: application.id,
      applicationNo: application.applicationNo,
      status: application.status,
      submittedTime: application.submittedTime,
      lastStatusTime: application.lastStatusTime,
      version: application.version,
      intentGameId: first?.gameId ?? '',
      intentGameName: gameById(first?.gameId)?.gameName ?? '',
      intentServiceType: first?.serviceType ?? '',
      hrPublicUserId: hr ? String(hr.id) : '',
      hrNickname: hr ? (hr.nickname ?? hr.username) : '',
      hrImUserId: hr ? hr.imUserId : '',
      hrAvatar: '',
      intents: application.intents.map(wireIntent),
    }
  }

  const wireScopeDeposit = (scope) => ({
    gameId: scope.gameId,
    gameName: gameById(scope.gameId)?.gameName ?? '',
    serviceType: scope.serviceType,
    requiredAmount: centsText(scope.requiredCents),
    heldAmount: centsText(scope.heldCents),
    gapAmount: centsText(store.gapOf(scope)),
    forfeitedAmount: centsText(scope.forfeitedCents),
    status: scope.heldCents < 0 ? 'OWED' : store.gapOf(scope) > 0 ? 'INSUFFICIENT' : 'SUFFICIENT',
  })
  function depositStatus(contract) {
    if (contract.scopes.some((scope) => scope.heldCents < 0)) return 'OWED'
    if (contract.scopes.length === 0) return 'NOT_REQUIRED'
    return store.dueOf(contract) > 0 ? 'INSUFFICIENT' : 'SUFFICIENT'
  }
  const payable = (contract) => ['DEPOSIT_PENDING', 'ACTIVE', 'APPROVED'].includes(contract.status) && store.dueOf(contract) > 0
  function wireDeposit(contract) {
    const required = contract.scopes.reduce((sum, scope) => sum + scope.requiredCents, 0)
    const forfeited = contract.scopes.reduce((sum, scope) => sum + scope.forfeitedCents, 0)
    const blocked = store.refundBlock(contract)
    return {
      contractNo: contract.contractNo,
      status: depositStatus(contract),
      requiredAmount: centsText(required),
      paidAmount: centsText(Math.max(0, store.heldOf(contract))),
      forfeitedAmount: centsText(forfeited),
      refundableAmount: centsText(store.refundableOf(contract)),
      canPay: payable(contract),
      payDeadline: timeText(contract.payDeadline),
      canApplyRefund: blocked === '',
      refundBlockReason: blocked,
      scopes: contract.scopes.map(wireScopeDeposit),
      ledger: contract.ledger.toReversed().map((entry) => ({
        ...entry,
        gameName: gameById(entry.gameId)?.gameName ?? '',
        changeAmount: centsText(entry.changeCents),
        changeCents: undefined,
      })),
      refund: contract.refund
        ? {
            refundNo: contract.refund.refundNo,
            requestedAmount: centsText(contract.refund.requestedCents),
            approvedAmount: centsText(contract.refund.approvedCents),
            status: contract.refund.status,
            rejectReason: contract.refund.rejectReason,
          }
        : null,
    }
  }
  const wireSigning = (contract) => ({
    id: contract.id,
    contractNo: contract.contractNo,
    status: contract.status,
    startTime: contract.startTime,
    endTime: contract.endTime,
    staffAttachmentUrls: urlsOf(contract.staffAttachmentOssIds),
    applicantAttachmentOssIds: [...contract.applicantAttachmentOssIds],
    applicantAttachmentUrls: urlsOf(contract.applicantAttachmentOssIds),
    rejectReason: contract.rejectReason,
    version: contract.version,
    contractType: contract.contractType,
    previousContractNo: contract.previousContractNo,
    scopes: contract.scopes.map((scope) => wireScope(scope)),
  })
  function wireScope(scope) {
    const game = gameById(scope.gameId)
    return {
      gameId: scope.gameId,
      gameName: game?.gameName ?? '',
      gameIconUrl: game?.iconUrl ?? '',
      themeColor: game?.themeColor ?? '',
      serviceType: scope.serviceType,
      status: scope.status,
      zoneNames: scope.zoneIds.map((id) => game?.zones.find((zone) => zone.id === id)?.zoneName ?? ''),
    }
  }
  function wireArchived(contract) {
    const renewal = store.renewalOf(contract)
    const renewalOpen = renewal && ['DRAFT', 'REQUESTED', 'REJECTED', 'PENDING_REVIEW', 'DEPOSIT_PENDING', 'APPROVED'].includes(renewal.status)
    const deposit = wireDeposit(contract)
    return {
      contractNo: contract.contractNo,
      previousContractNo: contract.previousContractNo,
      contractType: contract.contractType,
      status: contract.status,
      startTime: contract.startTime,
      endTime: contract.endTime,
      staffAttachmentUrls: urlsOf(contract.staffAttachmentOssIds),
      applicantAttachmentUrls: urlsOf(contract.applicantAttachmentOssIds),
      submittedTime: contract.submittedTime,
      reviewedTime: contract.reviewedTime,
      rejectReason: contract.rejectReason,
      terminateReason: contract.terminateReason,
      scopes: contract.scopes.map(wireScope),
      createTime: contract.createTime,
      depositStatus: deposit.status,
      depositRequiredAmount: deposit.requiredAmount,
      depositPaidAmount: deposit.paidAmount,
      renewalPending: Boolean(renewalOpen),
      renewalStatus: renewalOpen ? renewal.status : '',
      canRequestRenewal: store.canRenew(contract),
      renewalContractNo: renewalOpen ? renewal.contractNo : '',
    }
  }

  const ownedContract = (account, no) => {
    const contract = store.contractByNo(no)
    return contract && contract.owner === String(account.id) ? contract : null
  }

  // ---- application ----
  app.get(
    '/app/provider/onboarding/me',
    route('onboarding.me', { querystring: noQuery }),
    own(async (request, account) => {
      const application = store.currentApplication(account)
      return ok(application ? wireApplication(application) : null)
    }),
  )
  app.get(
    '/app/provider/onboarding/me/progress',
    route('onboarding.progress', { querystring: noQuery }),
    own(async (request, account) => ok([...(store.currentApplication(account)?.logs ?? [])].reverse())),
  )
  app.post(
    '/app/provider/onboarding/apply',
    route('onboarding.apply', { body: applyBody }),
    own(async (request, account) => {
      if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_APPLY_REFUSAL)
      const refusal = () => state.eligibility(account).providerApplicationBlockReason
      return ok(store.apply(account, request.body, refusal), '申请已提交')
    }),
  )
  app.put(
    '/app/provider/onboarding/cancel',
    route('onboarding.cancel', { body: cancelBody }),
    own(async (request, account) => {
      store.cancel(account, {
        version: request.body.version,
        reason: (request.body.reason ?? '').trim() || '用户主动取消入驻申请',
      })
      return ok(null, '申请已取消')
    }),
  )

  // ---- signing contract ----
  app.get(
    '/app/provider/onboarding/contract',
    route('onboarding.contract', { querystring: noQuery }),
    own(async (request, account) => {
      const contract = store.contractOfApplication(store.currentApplication(account))
      return ok(contract ? wireSigning(contract) : null)
    }),
  )
  app.put(
    '/app/provider/onboarding/contract/:contractId/applicant-copy',
    route('onboarding.applicantCopy', { params: contractParams, body: copyBody }),
    own(async (request, account) => {
      store.applicantCopies(account, store.contract(request.params.contractId), request.body, state.uploads)
      return ok(null, '合同副本已提交')
    }),
  )

  // ---- archive and renewal ----
  app.get(
    '/app/provider/contracts',
    route('onboarding.contracts', { querystring: noQuery }),
    own(async (request, account) =>
      ok(
        store
          .contractsOf(account)
          .filter((contract) => contract.status !== 'DRAFT')
          .reverse()
          .map(wireArchived),
      ),
    ),
  )
  app.post(
    '/app/provider/contract/renewal-request',
    route('onboarding.renewalRequest', { body: renewalBody }),
    own(async (request, account) => ok(store.requestRenewal(account, request.body.contractNo, request.body.requestId), '续约申请已提交')),
  )
  app.get(
    '/app/provider/contract/renewal-signing',
    route('onboarding.renewalSigning', { querystring: noQuery }),
    own(async (request, account) => {
      const renewal = store.pendingRenewal(account)
      return ok(renewal ? wireSigning(renewal) : null)
    }),
  )
  app.put(
    '/app/provider/contract/renewal/:contractId/applicant-copy',
    route('onboarding.renewalCopy', { params: contractParams, body: copyBody }),
    own(async (request, account) => {
      const renewal = store.contract(request.params.contractId)
      if (renewal && renewal.contractType !== 'RENEWAL') throw new Refusal(404, '续约合同不存在')
      store.applicantCopies(account, renewal, request.body, state.uploads)
      return ok(null, '续约合同副本已提交')
    }),
  )
  app.put(
    '/app/provider/contract/renewal/:contractId/withdraw',
    route('onboarding.renewalWithdraw', {
      params: contractParams,
      body: withdrawBody,
    }),
    own(async (request, account) => {
      store.withdrawRenewal(account, store.contract(request.params.contractId), request.body.version)
      return ok(null, '续约申请已撤回')
    }),
  )

  // ---- deposit ----
  app.get(
    '/app/provider/deposit/pay-channels',
    route('onboarding.depositChannels', { querystring: channelQuery }),
    own(async () => ok(DEPOSIT_CHANNELS.map((channel) => ({ ...channel })))),
  )
  app.get(
    '/app/provider/contracts/:contractNo/deposit',
    route('onboarding.deposit', { params: noParams, querystring: noQuery }),
    own(async (request, account) => {
      const contract = ownedContract(account, request.params.contractNo)
      return contract ? ok(wireDeposit(contract)) : fail(404, '合同不存在')
    }),
  )
  app.post(
    '/app/provider/contracts/:contractNo/deposit/pay-orders',
    route('onboarding.depositPayOrder', { params: noParams, body: payBody }, { encrypted: true }),
    own(async (request, account) => {
      const contract = ownedContract(account, request.params.contractNo)
      if (!contract) throw new Refusal(404, '合同不存在')
      const refused = fundPasswordRefusal(state, account, request.body.fundPassword)
      if (refused) throw new Refusal(500, refused)
      if (!DEPOSIT_CHANNELS.some((channel) => channel.code === request.body.payChannel)) throw new Refusal(500, '不支持的支付方式')
      if (!['DEPOSIT_PENDING', 'ACTIVE', 'APPROVED'].includes(contract.status)) throw new Refusal(500, '合同当前不能缴纳保证金')
      if (store.dueOf(contract) === 0)
        return ok({
          paymentRequired: false,
          orderNo: '',
          channel: request.body.payChannel,
          amountCents: 0,
          qrCode: '',
          payPageUrl: '',
        })
      const order = store.addDepositOrder(account, contract, {
        channel: request.body.payChannel,
        origin: origin(),
      })
      return ok({
        paymentRequired: true,
        orderNo: order.orderNo,
        channel: order.channel,
        amountCents: order.amountCents,
        qrCode: order.qrCode,
        payPageUrl: order.payPageUrl,
      })
    }),
  )
  app.get(
    '/app/provider/deposit/pay-orders/:orderNo',
    route('onboarding.depositPayState', {
      params: orderParams,
      querystring: noQuery,
    }),
    own(async (request, account) => {
      const order = store.depositOrder(request.params.orderNo)
      if (!order || order.owner !== String(account.id)) throw new Refusal(404, '支付订单不存在')
      return ok({
        orderNo: order.orderNo,
        payStatus: order.status.toUpperCase(),
        appliedCents: order.appliedCents,
        excessCents: order.excessCents,
      })
    }),
  )
  app.post(
    '/app/provider/contracts/:contractNo/deposit/refund',
    route('onboarding.depositRefund', { params: noParams, body: refundBody }),
    own(async (request, account) => {
      const contract = ownedContract(account, request.params.contractNo)
      if (!contract) throw new Refusal(404, '合同不存在')
      return ok(
        store.applyRefund(account, contract, {
          requestId: request.body.requestId,
          reason: request.body.reason ?? '',
        }),
        '退款申请已提交',
      )
    }),
  )
}
