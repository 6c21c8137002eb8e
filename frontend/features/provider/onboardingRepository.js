// The applicant's server calls and their decoders: eligibility, onboarding games, the
// application and its progress, the entitlement, the signing contract and copies, the
// archive, renewal, the deposit with its payment orders and refund, and the agreement
// pages. Contract numbers are checked and encoded before they reach a path; the pay body
// carries the fund password and goes encrypted. Failures carry the server's message or
// the operation's fixed text.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, httpUrl, int, objects, strings, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { appSettingRepository } from '../../session/appSettingRepository.js'
import { isContractNo } from './onboardingRules.js'

export const OnboardingPath = Object.freeze({
  apply: '/app/provider/onboarding/apply',
  cancel: '/app/provider/onboarding/cancel',
  mine: '/app/provider/onboarding/me',
  progress: '/app/provider/onboarding/me/progress',
  contract: '/app/provider/onboarding/contract',
  contracts: '/app/provider/contracts',
  renewalRequest: '/app/provider/contract/renewal-request',
  renewalSigning: '/app/provider/contract/renewal-signing',
  renewal: '/app/provider/contract/renewal',
  payChannels: '/app/provider/deposit/pay-channels',
  payOrders: '/app/provider/deposit/pay-orders',
  entitlement: '/app/member/provider-entitlement',
  providerMine: '/app/provider/me',
})

export const OnboardingFallback = Object.freeze({
  eligibility: '核验大神申请资格失败',
  games: '获取可入驻游戏失败',
  application: '获取入驻进度失败',
  applicationId: '入驻申请ID 格式异常',
  entitlement: '获取大神权益失败',
  contract: '获取待签合同失败',
  contractShape: '待签合同格式异常',
  contractId: '合同ID 格式异常',
  deposit: '获取合同保证金失败',
  archive: '获取合同档案失败',
  apply: '提交入驻申请失败',
  cancel: '取消入驻申请失败',
  applicantCopy: '上传申请人合同副本失败',
  legal: '获取协议内容失败',
  legalEmpty: '协议内容为空',
  renewalRequest: '申请合同续约失败',
  renewalId: '续约合同编号格式异常',
  renewal: '获取续约合同失败',
  renewalShape: '续约合同格式异常',
  renewalCopy: '上传续约申请人副本失败',
  withdrawRenewal: '撤回续约申请失败',
  channels: '获取保证金支付通道失败',
  channelsShape: '保证金支付通道格式异常',
  createPayment: '创建保证金支付订单失败',
  paymentState: '查询保证金支付结果失败',
  refund: '申请保证金退款失败',
  contractNo: '合同编号格式异常',
  providerMine: '获取大神运营资料失败',
})

// Authorizations that count as served when adding directions.
const SERVED_STATUSES = new Set(['PENDING', 'ACTIVE', 'SUSPENDED', 'APPROVED'])

export const DEFAULT_CANCEL_REASON = '用户主动取消入驻申请'
const ENCRYPTED = { headers: { isEncrypt: 'true' } }
const NUMERIC = /^[0-9]+$/
const urls = (value) => strings(value).map(httpUrl).filter(Boolean)

// ---- decoders ----

export function eligibilityFrom(raw) {
  const data = asObject(raw) ?? {}
  const staff = data.staff === true
  const realNameVerified = bool(data.realNameVerified)
  const allowed = bool(data.providerApplicationAllowed)
  const blockReason =
    text(data.providerApplicationBlockReason) || (staff ? '平台客服不能申请成为大神' : realNameVerified ? '当前暂不能提交大神申请' : '请先完成实名认证')
  return { staff, realNameVerified, walletActive: bool(data.walletActive), allowed, blockReason }
}

export function onboardingGameFrom(raw) {
  const id = text(raw.id)
  if (!NUMERIC.test(id) || /^0+$/.test(id)) return null
  const serviceTypes = objects(raw.serviceTypes)
    .filter((item) => text(item.onboardingEnabled) === '1')
    .map((item) => text(item.serviceType).toUpperCase())
    .filter((type) => type === 'COMPANION' || type === 'COACHING')
  if (serviceTypes.length === 0) return null
  return {
    id,
    name: text(raw.gameName) || text(raw.name),
    iconUrl: httpUrl(raw.iconUrl),
    themeColor: text(raw.themeColor),
    serviceTypes: [...new Set(serviceTypes)],
    zones: objects(raw.zones, (zone) => ({ id: text(zone.id), zoneName: text(zone.zoneName) })).filter((zone) => zone.id && zone.zoneName),
  }
}

const intentFrom = (raw) => ({
  id: text(raw.id),
  gameId: text(raw.gameId),
  gameName: text(raw.gameName),
  gameIconUrl: httpUrl(raw.gameIconUrl),
  serviceType: text(raw.serviceType).toUpperCase(),
  reviewStatus: text(raw.reviewStatus) || 'PENDING',
  rejectReason: text(raw.rejectReason),
  zoneIds: strings(raw.zoneIds),
  zoneNames: strings(raw.zoneNames),
})

export function applicationFrom(raw) {
  const data = asObject(raw)
  if (!data) return null
  const id = text(data.id)
  if (!NUMERIC.test(id)) throw new ApiError(OnboardingFallback.applicationId)
  let intents = objects(data.intents, intentFrom)
  // An old-style application names only its game: one pending intent.
  if (intents.length === 0 && text(data.intentGameId)) {
    intents = [intentFrom({ gameId: data.intentGameId, gameName: data.intentGameName, serviceType: data.intentServiceType })]
  }
  return {
    id,
    applicationNo: text(data.applicationNo),
    status: text(data.status) || 'WAITING_ASSIGNMENT',
    submittedTime: text(data.submittedTime),
    lastStatusTime: text(data.lastStatusTime),
    version: int(data.version),
    intentGameId: text(data.intentGameId),
    intentGameName: text(data.intentGameName),
    intentServiceType: text(data.intentServiceType),
    hrPublicUserId: text(data.hrPublicUserId),
    hrNickname: text(data.hrNickname),
    hrImUserId: text(data.hrImUserId),
    hrAvatar: httpUrl(data.hrAvatar),
    intents,
  }
}

const progressFrom = (raw) => ({ actionType: text(raw.actionType), toStatus: text(raw.toStatus), content: text(raw.content), createTime: text(raw.createTime) })

export function entitlementFrom(raw) {
  const data = asObject(raw) ?? {}
  const grace = asObject(data.grace)
  return {
    provider: bool(data.provider),
    levelName: text(data.levelName) || '未开通权益',
    vipActive: bool(data.vipActive),
    vipLevel: int(data.vipLevel),
    maxGames: Math.max(1, int(data.maxGames)),
    maxServicesPerGame: Math.max(1, int(data.maxServicesPerGame)),
    usedGames: int(data.usedGames),
    usedDirections: int(data.usedDirections),
    grace:
      grace && NUMERIC.test(text(grace.id))
        ? {
            id: text(grace.id),
            targetMaxGames: int(grace.targetMaxGames),
            targetMaxServicesPerGame: int(grace.targetMaxServicesPerGame),
            version: int(grace.version),
            graceEndTime: text(grace.graceEndTime),
          }
        : null,
  }
}

const scopeFrom = (raw) => ({
  gameId: text(raw.gameId),
  gameName: text(raw.gameName),
  gameIconUrl: httpUrl(raw.gameIconUrl),
  themeColor: text(raw.themeColor),
  serviceType: text(raw.serviceType).toUpperCase(),
  status: text(raw.status),
  zoneNames: strings(raw.zoneNames),
})

export function signingContractFrom(raw, shapeText) {
  if (raw === null || raw === undefined) return null
  const data = asObject(raw)
  if (!data) throw new ApiError(shapeText)
  const id = text(data.id)
  if (!NUMERIC.test(id)) throw new ApiError(OnboardingFallback.contractId)
  return {
    id,
    contractNo: text(data.contractNo),
    status: text(data.status) || 'DRAFT',
    startTime: text(data.startTime),
    endTime: text(data.endTime),
    staffAttachmentUrls: urls(data.staffAttachmentUrls),
    applicantAttachmentOssIds: strings(data.applicantAttachmentOssIds),
    applicantAttachmentUrls: urls(data.applicantAttachmentUrls),
    rejectReason: text(data.rejectReason),
    version: int(data.version),
    scopes: objects(data.scopes, scopeFrom),
  }
}

export function depositFrom(raw) {
  const data = asObject(raw) ?? {}
  const refund = asObject(data.refund)
  return {
    contractNo: text(data.contractNo),
    status: text(data.status),
    requiredAmount: text(data.requiredAmount),
    paidAmount: text(data.paidAmount),
    forfeitedAmount: text(data.forfeitedAmount),
    refundableAmount: text(data.refundableAmount),
    canPay: bool(data.canPay),
    payDeadline: text(data.payDeadline),
    canApplyRefund: bool(data.canApplyRefund),
    refundBlockReason: text(data.refundBlockReason),
    scopes: objects(data.scopes, (scope) => ({
      gameName: text(scope.gameName),
      serviceType: text(scope.serviceType).toUpperCase(),
      requiredAmount: text(scope.requiredAmount),
      heldAmount: text(scope.heldAmount),
      gapAmount: text(scope.gapAmount),
      forfeitedAmount: text(scope.forfeitedAmount),
      status: text(scope.status),
    })),
    ledger: objects(data.ledger, (entry) => ({
      ledgerNo: text(entry.ledgerNo),
      gameName: text(entry.gameName),
      serviceType: text(entry.serviceType).toUpperCase(),
      entryType: text(entry.entryType),
      changeAmount: text(entry.changeAmount),
      reason: text(entry.reason),
      createTime: text(entry.createTime),
    })),
    refund: refund
      ? {
          refundNo: text(refund.refundNo),
          requestedAmount: text(refund.requestedAmount),
          approvedAmount: text(refund.approvedAmount),
          status: text(refund.status),
          rejectReason: text(refund.rejectReason),
        }
      : null,
  }
}

export function archivedContractFrom(raw) {
  return {
    contractNo: text(raw.contractNo),
    previousContractNo: text(raw.previousContractNo),
    contractType: text(raw.contractType),
    status: text(raw.status),
    startTime: text(raw.startTime),
    endTime: text(raw.endTime),
    staffAttachmentUrls: urls(raw.staffAttachmentUrls),
    applicantAttachmentUrls: urls(raw.applicantAttachmentUrls),
    submittedTime: text(raw.submittedTime),
    reviewedTime: text(raw.reviewedTime),
    rejectReason: text(raw.rejectReason),
    terminateReason: text(raw.terminateReason),
    scopes: objects(raw.scopes, scopeFrom),
    createTime: text(raw.createTime),
    depositStatus: text(raw.depositStatus),
    depositRequiredAmount: text(raw.depositRequiredAmount),
    depositPaidAmount: text(raw.depositPaidAmount),
    renewalPending: bool(raw.renewalPending),
    renewalStatus: text(raw.renewalStatus),
    canRequestRenewal: bool(raw.canRequestRenewal),
    renewalContractNo: text(raw.renewalContractNo),
  }
}

export function paymentOrderFrom(raw) {
  const data = asObject(raw) ?? {}
  return {
    paymentRequired: data.paymentRequired !== false,
    orderNo: text(data.orderNo),
    channel: text(data.channel),
    amountCents: int(data.amountCents),
    qrCode: text(data.qrCode),
    // Opened in the browser: web addresses only.
    payPageUrl: httpUrl(data.payPageUrl),
  }
}

export const paymentStateFrom = (raw) => {
  const data = asObject(raw) ?? {}
  return {
    orderNo: text(data.orderNo),
    status: text(data.payStatus ?? data.status).toLowerCase(),
    appliedCents: int(data.appliedCents),
    excessCents: int(data.excessCents),
  }
}

// ---- the repository ----

// The contract number's path segment, refused unless it has the expected form.
function contractSegment(contractNo, fallback) {
  if (!isContractNo(contractNo)) throw new ApiError(`${fallback}：${OnboardingFallback.contractNo}`)
  return contractNo
}
const idSegment = (value, fallback) => {
  if (!NUMERIC.test(text(value))) throw new ApiError(`${fallback}：${OnboardingFallback.contractId}`)
  return text(value)
}

export function createOnboardingRepository(http, { settings = appSettingRepository } = {}) {
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const get = (fallback, path, params, decode) =>
    attempt(fallback, async () => decode(decodeData((await http.get(path, params ? { params } : undefined)).data, fallback)))
  const send = (method, fallback, path, body, options) => attempt(fallback, async () => decodeData((await http[method](path, body, options)).data, fallback))

  return {
    eligibility: () => get(OnboardingFallback.eligibility, ApiPath.staffCapabilities, null, eligibilityFrom),
    games: () => get(OnboardingFallback.games, ApiPath.appGames, null, (data) => objects(data, onboardingGameFrom).filter(Boolean)),
    application: () => get(OnboardingFallback.application, OnboardingPath.mine, null, applicationFrom),
    progress: () => get(OnboardingFallback.application, OnboardingPath.progress, null, (data) => objects(data, progressFrom)),
    entitlement: () => get(OnboardingFallback.entitlement, OnboardingPath.entitlement, null, entitlementFrom),
    // [{ gameId, serviceType }] the provider already serves.
    servedScopes: () =>
      get(OnboardingFallback.providerMine, OnboardingPath.providerMine, null, (data) =>
        objects(asObject(data)?.authorizations)
          .filter((item) => SERVED_STATUSES.has(text(item.status).toUpperCase()))
          .map((item) => ({ gameId: text(item.gameId), serviceType: text(item.serviceType).toUpperCase() })),
      ),
    contract: () => get(OnboardingFallback.contract, OnboardingPath.contract, null, (data) => signingContractFrom(data, OnboardingFallback.contractShape)),
    archive: () => get(OnboardingFallback.archive, OnboardingPath.contracts, null, (data) => objects(data, archivedContractFrom)),
    deposit: (contractNo) =>
      attempt(OnboardingFallback.deposit, () =>
        get(
          OnboardingFallback.deposit,
          apiSubPath(OnboardingPath.contracts, contractSegment(contractNo, OnboardingFallback.deposit), 'deposit'),
          null,
          depositFrom,
        ),
      ),

    apply: ({ intents, requestId }) => send('post', OnboardingFallback.apply, OnboardingPath.apply, { intents, requestId, agreementAccepted: true }),
    cancel: ({ version, reason }) => send('put', OnboardingFallback.cancel, OnboardingPath.cancel, { version, reason: text(reason) || DEFAULT_CANCEL_REASON }),
    submitApplicantCopy: ({ contractId, attachmentOssIds, version }) =>
      attempt(OnboardingFallback.applicantCopy, () =>
        send(
          'put',
          OnboardingFallback.applicantCopy,
          apiSubPath(OnboardingPath.contract, idSegment(contractId, OnboardingFallback.applicantCopy), 'applicant-copy'),
          { attachmentOssIds, version },
        ),
      ),
    // { title, contentHtml }; the HTML is shown only through the sanitising component.
    legalPage: (key) =>
      attempt(OnboardingFallback.legal, async () => {
        const page = await settings.getPage(key, 'pc')
        if (!text(page.contentHtml)) throw new ApiError(OnboardingFallback.legalEmpty)
        return page
      }),

    requestRenewal: ({ contractNo, requestId }) =>
      attempt(OnboardingFallback.renewalRequest, async () => {
        const data = await send('post', OnboardingFallback.renewalRequest, OnboardingPath.renewalRequest, {
          requestId,
          contractNo: contractSegment(contractNo, OnboardingFallback.renewalRequest),
        })
        const id = text(asObject(data)?.id ?? data)
        if (!NUMERIC.test(id) || /^0+$/.test(id)) throw new ApiError(OnboardingFallback.renewalId)
        return id
      }),
    renewalContract: () =>
      get(OnboardingFallback.renewal, OnboardingPath.renewalSigning, null, (data) => signingContractFrom(data, OnboardingFallback.renewalShape)),
    submitRenewalCopy: ({ contractId, attachmentOssIds, version }) =>
      attempt(OnboardingFallback.renewalCopy, () =>
        send(
          'put',
          OnboardingFallback.renewalCopy,
          apiSubPath(OnboardingPath.renewal, idSegment(contractId, OnboardingFallback.renewalCopy), 'applicant-copy'),
          {
            attachmentOssIds,
            version,
          },
        ),
      ),
    withdrawRenewal: ({ contractId, version }) =>
      attempt(OnboardingFallback.withdrawRenewal, () =>
        send(
          'put',
          OnboardingFallback.withdrawRenewal,
          apiSubPath(OnboardingPath.renewal, idSegment(contractId, OnboardingFallback.withdrawRenewal), 'withdraw'),
          {
            version,
          },
        ),
      ),

    payChannels: () =>
      get(OnboardingFallback.channels, OnboardingPath.payChannels, { platform: 'pc' }, (data) => {
        if (!Array.isArray(data)) throw new ApiError(OnboardingFallback.channelsShape)
        return objects(data, (item) => ({ code: text(item.code) || text(item.channel), name: text(item.name) })).filter((item) => item.code)
      }),
    // Encrypted: the body carries the fund password.
    createPayment: ({ contractNo, payChannel, fundPassword }) =>
      attempt(OnboardingFallback.createPayment, async () =>
        paymentOrderFrom(
          await send(
            'post',
            OnboardingFallback.createPayment,
            apiSubPath(OnboardingPath.contracts, contractSegment(contractNo, OnboardingFallback.createPayment), 'deposit', 'pay-orders'),
            { payChannel, platform: 'pc', fundPassword },
            ENCRYPTED,
          ),
        ),
      ),
    paymentState: (orderNo) => get(OnboardingFallback.paymentState, apiSubPath(OnboardingPath.payOrders, text(orderNo)), null, paymentStateFrom),
    applyRefund: ({ contractNo, requestId }) =>
      attempt(OnboardingFallback.refund, () =>
        send(
          'post',
          OnboardingFallback.refund,
          apiSubPath(OnboardingPath.contracts, contractSegment(contractNo, OnboardingFallback.refund), 'deposit', 'refund'),
          {
            requestId,
            reason: '',
          },
        ),
      ),
  }
}

export const onboardingRepository = createOnboardingRepository(http)
