// HR's calls under /app/staff/hr/: every one answers 403 to an account without HR_SERVICE and
// shows or changes only the applications assigned to the caller and the providers they keep
// (anything else is "申请不存在" / "大神关系不存在"). The machines are the onboarding store's;
// every write sends the version its caller last saw.
import { COPY_LIMIT } from '../onboarding/rules.mjs'
import { centsText, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal, refuse } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { gameById } from '../groups/state.mjs'
import { HR_MESSAGE_MODES, HR_WORK_STATUSES, PLATFORM_HR_OFFLINE, PLATFORM_HR_WELCOME } from './state.mjs'
import { idParams, noQuery, object, recordId } from '../../schema.mjs'

const contractParams = object({ id: recordId, contractId: recordId }, ['id', 'contractId'])
const renewalParams = object({ contractId: recordId }, ['contractId'])
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const pageNum = { type: 'string', pattern: '^[1-9][0-9]{0,5}$' }
const pageSize = { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' }
const applicationsQuery = object({
  pageNum,
  pageSize,
  publicUserId: { type: 'string', pattern: '^[0-9]{0,19}$' },
  status: { type: 'string', pattern: '^[A-Z_]{0,32}$' },
})
const relationsQuery = object({ pageNum, pageSize, publicUserId: { type: 'string', pattern: '^[0-9]{0,19}$' } })
const workStatusBody = object({ workStatus: { enum: HR_WORK_STATUSES }, version }, ['workStatus', 'version'])
const messageBody = object({ mode: { enum: HR_MESSAGE_MODES }, message: { type: 'string', maxLength: 500 }, version }, ['mode', 'version'])
const actionBody = object({ action: { type: 'string', pattern: '^[A-Z_]{1,40}$' }, version, reason: { type: 'string', maxLength: 500 } }, ['action', 'version'])
const vipBody = object({ vipLevel: { type: 'integer', minimum: 1, maximum: 99 }, reason: { type: 'string', maxLength: 200 } }, ['vipLevel'])
// Local date-times without a zone, as the editor writes them.
const localTime = { type: 'string', pattern: '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.000$' }
const contractBody = object(
  {
    applicationId: recordId,
    contractType: { enum: ['INITIAL', 'RENEWAL'] },
    startTime: localTime,
    endTime: localTime,
    attachmentOssIds: { type: 'array', maxItems: COPY_LIMIT, uniqueItems: true, items: { type: 'string', pattern: '^[0-9]{1,19}$' } },
    version,
    submit: { type: 'boolean' },
  },
  ['contractType', 'startTime', 'endTime'],
)

const CONTACTABLE = new Set(['COMMUNICATING', 'CONTRACT_PENDING', 'REVIEW_PENDING', 'DEPOSIT_PENDING', 'APPROVED', 'PARTIALLY_APPROVED'])
const EDITABLE = new Set(['DRAFT', 'REQUESTED', 'REJECTED'])
const HR_ACTIONS = new Set(['START_COMMUNICATION'])
const APPLICANT_ACTIONS = new Set(['SUBMIT', 'CANCEL'])
const HR_LOGGED = new Set(['START_COMMUNICATION', 'CREATE_CONTRACT', 'ASSIGN', 'REJECT'])
const DAY_MS = 24 * 3600 * 1000

// Day number of a "YYYY-MM-DD" text, for comparing calendar days.
const dayOf = (text) => Math.floor(Date.UTC(+text.slice(0, 4), +text.slice(5, 7) - 1, +text.slice(8, 10)) / DAY_MS)

// The editor's dates against the server's day (UTC+8): an initial contract starts no later
// than today, a renewal up to ten years ahead; both no earlier than a year back; the end
// within ten years and not before the start.
export function contractDatesRefusal({ contractType, startTime, endTime }, nowMs) {
  const today = dayOf(serverTimeText(nowMs))
  const start = dayOf(startTime)
  const end = dayOf(endTime)
  if (
    ![start, end].every(Number.isFinite) ||
    startTime.slice(0, 10) !== new Date(start * DAY_MS).toISOString().slice(0, 10) ||
    endTime.slice(0, 10) !== new Date(end * DAY_MS).toISOString().slice(0, 10)
  )
    return '合同日期无效'
  if (endTime < startTime) return '合同结束日期不能早于开始日期'
  if (contractType === 'INITIAL' && start > today) return '首签合同开始日期不能晚于今天'
  if (start < today - 365 || end < today - 365) return '合同日期不能早于一年前'
  if (start > today + 3650 || end > today + 3650) return '合同日期不能晚于十年后'
  return ''
}
const storedTime = (text) => text.slice(0, 19).replace('T', ' ')

export default async function hrRoutes(app, { state, origin }) {
  const hr = state.hr
  const store = state.onboarding
  const urlsOf = (ids) => ids.map((id) => fileUrl(origin(), id, state.uploads.get(id)?.name ?? 'file'))

  const staff = (handler) => async (request) => {
    const { account } = request
    if (!hr.isHr(account)) throw new Refusal(403, '当前账号没有人事权限')
    store.sweep()
    try {
      return await handler(request, account)
    } catch (error) {
      // Another HR's application reads as one that is not there.
      if (error instanceof Refusal && error.status === 200 && error.code === 403) throw new Refusal(404, '申请不存在')
      throw error
    }
  }
  const assigned = (request, account) => {
    const application = store.application(request.params.id)
    if (!application || application.hr !== String(account.id)) refuse(404, '申请不存在')
    return application
  }
  const kept = (request, account) => hr.relation(account, request.params.id) ?? refuse(404, '大神关系不存在')

  // ---- wire forms ----
  function wireIntent(intent) {
    const game = gameById(intent.gameId)
    return {
      id: intent.id,
      gameId: intent.gameId,
      gameName: game?.gameName ?? '',
      gameIconOssId: '',
      gameIconUrl: game?.iconUrl ?? '',
      serviceType: intent.serviceType,
      zoneIds: [...intent.zoneIds],
      zoneNames: intent.zoneIds.map((id) => game?.zones.find((zone) => zone.id === id)?.zoneName ?? ''),
      reviewStatus: intent.reviewStatus,
      rejectReason: intent.rejectReason,
    }
  }
  function wireApplication(application) {
    const applicant = state.accounts.byKey(application.owner)
    const entitlement = applicant ? store.entitlementOf(applicant) : { maxGames: 1, maxServicesPerGame: 1 }
    const first = application.intents[0]
    const handling = hr.firstHandling(application)
    const contract = store.contractOfApplication(application)
    return {
      id: application.id,
      applicationNo: application.applicationNo,
      applicantPublicUserId: applicant ? String(applicant.id) : '',
      applicantNickname: applicant ? (applicant.nickname ?? applicant.username) : '',
      applicantAvatar: applicant?.avatar ?? '',
      intentGameId: first?.gameId ?? '',
      intentGameName: gameById(first?.gameId)?.gameName ?? '',
      intentServiceType: first?.serviceType ?? '',
      intents: application.intents.map(wireIntent),
      maxGameCountSnapshot: entitlement.maxGames,
      maxServicesPerGameSnapshot: entitlement.maxServicesPerGame,
      status: application.status,
      submittedTime: application.submittedTime,
      firstCommunicationTime: handling?.time ?? null,
      submitToCommunicationSeconds: handling?.seconds ?? null,
      lastStatusTime: application.lastStatusTime,
      rejectReason: application.status === 'REJECTED' ? (application.logs.at(-1)?.content ?? '') : '',
      contractEffective: contract?.status === 'ACTIVE',
      hasInitialContract: Boolean(contract),
      depositPayDeadline: contract?.payDeadline ? serverTimeText(contract.payDeadline) : null,
      version: application.version,
    }
  }
  const operatorOf = (actionType) => (APPLICANT_ACTIONS.has(actionType) ? 'APPLICANT' : HR_LOGGED.has(actionType) ? 'HR' : 'SYSTEM')
  const wireLogs = (application) =>
    application.logs.map((entry, i) => ({
      id: String(i + 1),
      actionType: entry.actionType,
      fromStatus: i > 0 ? application.logs[i - 1].toStatus : '',
      toStatus: entry.toStatus,
      operatorType: operatorOf(entry.actionType),
      content: entry.content,
      createTime: entry.createTime,
    }))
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
  function wireContract(contract) {
    const owner = state.accounts.byKey(contract.owner)
    const provider = owner ? state.providers.ofAccount(owner) : null
    const previous = contract.previousContractNo ? store.contractByNo(contract.previousContractNo) : null
    return {
      id: contract.id,
      applicationId: contract.applicationId ?? previous?.applicationId ?? '',
      providerId: provider?.providerNo ?? '',
      publicUserId: owner ? String(owner.id) : '',
      previousContractId: previous?.id ?? '',
      contractNo: contract.contractNo,
      contractType: contract.contractType,
      startTime: contract.startTime,
      endTime: contract.endTime,
      attachmentOssIds: [...contract.staffAttachmentOssIds],
      attachmentUrls: urlsOf(contract.staffAttachmentOssIds),
      applicantAttachmentOssIds: [...contract.applicantAttachmentOssIds],
      applicantAttachmentUrls: urlsOf(contract.applicantAttachmentOssIds),
      status: contract.status,
      rejectReason: contract.rejectReason,
      scopes: contract.scopes.map(wireScope),
      version: contract.version,
      createTime: contract.createTime,
    }
  }
  const authorizationsOf = (owner) =>
    (owner ? (state.providers.ofAccount(owner)?.authorizations ?? []) : []).map((item) => {
      const game = gameById(item.gameId)
      return {
        gameId: item.gameId,
        gameName: game?.gameName ?? '',
        serviceType: item.serviceType,
        status: item.status === 'APPROVED' ? 'ACTIVE' : item.status,
        suspensionSource: item.suspensionSource ?? '',
        zoneNames: (item.zoneIds ?? []).map((id) => game?.zones.find((zone) => zone.id === id)?.zoneName ?? ''),
      }
    })
  function wireRelation(application) {
    const owner = state.accounts.byKey(application.owner)
    const contracts = owner ? store.contractsOf(owner) : []
    const current = store.contractOfApplication(application)
    const active = contracts.filter((contract) => contract.status === 'ACTIVE')
    const latest = active.at(-1) ?? current
    const renewal = owner ? store.pendingRenewal(owner) : null
    const first = application.intents[0]
    const end = latest ? store.parseTime(latest.endTime) : null
    return {
      id: application.id,
      publicUserId: owner ? String(owner.id) : '',
      nickname: owner ? (owner.nickname ?? owner.username) : '',
      avatar: owner?.avatar ?? '',
      applicationId: application.id,
      applicationNo: application.applicationNo,
      applicationStatus: application.status,
      imUserId: owner?.imUserId ?? '',
      gameId: first?.gameId ?? '',
      gameName: gameById(first?.gameId)?.gameName ?? '',
      serviceType: first?.serviceType ?? '',
      contractStatus: latest?.status ?? '',
      contractEndTime: latest?.endTime ?? null,
      activeContractCount: active.length,
      contractExpiring: end !== null && end - state.now() < 30 * DAY_MS,
      renewalContractId: renewal?.id ?? '',
      renewalContractNo: renewal?.contractNo ?? '',
      renewalContractStatus: renewal?.status ?? '',
      startedTime: application.lastStatusTime,
      authorizations: authorizationsOf(owner),
    }
  }
  function wireArchive(contract) {
    const required = contract.scopes.reduce((sum, scope) => sum + scope.requiredCents, 0)
    const forfeited = contract.scopes.reduce((sum, scope) => sum + scope.forfeitedCents, 0)
    const renewal = store.renewalOf(contract)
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
      depositStatus: contract.scopes.some((scope) => scope.heldCents < 0) ? 'OWED' : store.dueOf(contract) > 0 ? 'INSUFFICIENT' : 'SUFFICIENT',
      depositRequiredAmount: centsText(required),
      depositPaidAmount: centsText(Math.max(0, store.heldOf(contract))),
      depositForfeitedAmount: centsText(forfeited),
      depositRefundableAmount: centsText(store.refundableOf(contract)),
      renewalPending: Boolean(renewal && !['ACTIVE', 'EXPIRED', 'TERMINATED'].includes(renewal.status)),
      canRequestRenewal: store.canRenew(contract),
    }
  }
  function wireRelationDetail(application) {
    const owner = state.accounts.byKey(application.owner)
    const provider = owner ? state.providers.ofAccount(owner) : null
    const membership = owner ? state.membership.status(owner) : { vipLevel: 0, vipActive: false, vipExpireTime: null }
    const orders = owner ? state.serviceOrders.records().filter((order) => order.providerId === String(owner.id)) : []
    return {
      ...wireRelation(application),
      providerNo: provider?.providerNo ?? '',
      displayName: provider?.profile.displayName ?? '',
      introduction: provider?.profile.introduction ?? '',
      profileStatus: provider ? 'PUBLISHED' : 'DRAFT',
      shopName: provider?.shop.shopName ?? '',
      shopAnnouncement: provider?.shop.announcement ?? '',
      shopTags: (provider?.shop.tags ?? []).map((name, i) => ({ name, color: provider.shop.tagColors[i] ?? '' })),
      shopCoverUrl: provider?.shop.coverUrl ?? '',
      shopMediaUrls: (provider?.shop.media ?? []).map((item) => item.url),
      shopStatus: provider?.shop.shopName ? 'PUBLISHED' : '',
      openOrderCount: orders.filter((order) => !['COMPLETED', 'CANCELLED', 'REFUNDED', 'REVIEW'].includes(order.status)).length,
      openDisputeCount: orders.filter((order) => ['OPEN', 'PROCESSING'].includes(order.dispute?.status)).length,
      contracts: (owner ? store.contractsOf(owner) : []).toReversed().map(wireArchive),
      member: {
        vipLevel: membership.vipLevel,
        levelName: state.membership.levelName(membership.vipLevel),
        vipActive: membership.vipActive,
        vipExpireTime: membership.vipExpireTime ? serverTimeText(membership.vipExpireTime) : null,
        levels: state.membership.levels().map((entry) => ({ vipLevel: entry.level, levelName: entry.name })),
      },
    }
  }
  function profile(account) {
    const p = hr.profileOf(account)
    const effective = (mode, own, platform) => (mode === 'PERSONAL' && own ? own : platform)
    return {
      id: String(account.id),
      staffNo: `HR${String(account.id).padStart(4, '0')}`,
      publicUserId: String(account.id),
      nickname: account.nickname ?? '',
      avatar: account.avatar ?? '',
      workStatus: p.workStatus,
      version: p.version,
      activeTaskCount: hr
        .applicationsOf(account)
        .filter((item) => ['ASSIGNED', 'COMMUNICATING', 'CONTRACT_PENDING', 'REVIEW_PENDING', 'DEPOSIT_PENDING'].includes(item.status)).length,
      maxActiveTasks: p.maxActiveTasks,
      onboardingWelcomeMode: p.welcomeMode,
      onboardingWelcomeMessage: p.welcomeMessage,
      platformWelcomeMessage: PLATFORM_HR_WELCOME,
      effectiveWelcomeMessage: effective(p.welcomeMode, p.welcomeMessage, PLATFORM_HR_WELCOME),
      offlineReplyMode: p.offlineMode,
      offlineReplyMessage: p.offlineMessage,
      platformOfflineReply: PLATFORM_HR_OFFLINE,
      effectiveOfflineReply: effective(p.offlineMode, p.offlineMessage, PLATFORM_HR_OFFLINE),
      scopes: [],
    }
  }
  const page = (rows, query, size) => {
    const num = Number(query.pageNum ?? 1)
    const per = Number(query.pageSize ?? size)
    return { rows: rows.slice((num - 1) * per, num * per), total: rows.length }
  }

  // HR's copies: their own uploads, images or PDF.
  function checkCopies(account, ids = []) {
    const files = ids.map((id) => state.uploads.get(id))
    if (files.some((file) => !file || file.ownerId !== account.id)) refuse(500, '只能提交自己上传的合同文件')
    if (files.some((file) => !(file.type.startsWith('image/') || /\.pdf$/i.test(file.name)))) refuse(500, '只能上传合同照片或 PDF 文件')
  }
  function checkDates(body, contractType) {
    const refused = contractDatesRefusal({ ...body, contractType }, state.now())
    if (refused) refuse(400, refused)
  }
  // Dates and copies of an editable contract; copies move it on as the applicant's do.
  function edit(account, contract, body) {
    if (String(body.version ?? '') !== String(contract.version)) refuse(409, '数据已更新，请刷新后重试')
    if (!EDITABLE.has(contract.status)) refuse(500, '合同当前不能修改')
    checkDates(body, contract.contractType)
    checkCopies(account, body.attachmentOssIds)
    contract.startTime = storedTime(body.startTime)
    contract.endTime = storedTime(body.endTime)
    if (body.attachmentOssIds?.length) store.staffCopies(contract, body.attachmentOssIds)
    else contract.version += 1
  }

  // ---- profile and summary ----
  app.get(
    '/app/staff/hr/me',
    route('hr.me', { querystring: noQuery }),
    staff(async (request, account) => ok(profile(account))),
  )
  app.get(
    '/app/staff/hr/summary',
    route('hr.summary', { querystring: noQuery }),
    staff(async (request, account) => ok(hr.summary(account))),
  )
  app.put(
    '/app/staff/hr/work-status',
    route('hr.workStatus', { body: workStatusBody }),
    staff(async (request, account) => {
      hr.setWorkStatus(account, request.body)
      return ok(profile(account))
    }),
  )
  for (const [path, which] of [
    ['welcome-message', 'welcome'],
    ['offline-reply', 'offline'],
  ])
    app.put(
      `/app/staff/hr/${path}`,
      route(`hr.${which}`, { body: messageBody }),
      staff(async (request, account) => {
        hr.setMessage(account, which, request.body)
        return ok(profile(account))
      }),
    )

  // ---- applications ----
  app.get(
    '/app/staff/hr/applications',
    route('hr.applications', { querystring: applicationsQuery }),
    staff(async (request, account) => {
      const { status, publicUserId } = request.query
      const rows = hr
        .applicationsOf(account)
        .filter((application) => !status || application.status === status)
        .filter((application) => !publicUserId || application.owner === publicUserId)
      const found = page(rows, request.query, 20)
      return ok({ rows: found.rows.map(wireApplication), total: found.total })
    }),
  )
  app.get(
    '/app/staff/hr/applications/:id',
    route('hr.application', { params: idParams, querystring: noQuery }),
    staff(async (request, account) => ok(wireApplication(assigned(request, account)))),
  )
  app.get(
    '/app/staff/hr/applications/:id/logs',
    route('hr.logs', { params: idParams, querystring: object({ pageNum, pageSize }) }),
    staff(async (request, account) => {
      const logs = wireLogs(assigned(request, account))
      const found = page(logs, request.query, 100)
      return ok({ rows: found.rows, total: found.total })
    }),
  )
  app.post(
    '/app/staff/hr/applications/:id/actions',
    route('hr.action', { params: idParams, body: actionBody }),
    staff(async (request, account) => {
      const application = assigned(request, account)
      if (!HR_ACTIONS.has(request.body.action)) throw new Refusal(500, '不支持的操作')
      store.hrAction(application, account, { action: request.body.action, version: request.body.version, reason: (request.body.reason ?? '').trim() })
      return ok(wireApplication(application), '处理成功')
    }),
  )
  app.get(
    '/app/staff/hr/applications/:id/im-target',
    route('hr.imTarget', { params: idParams, querystring: noQuery }),
    staff(async (request, account) => {
      const application = assigned(request, account)
      if (!CONTACTABLE.has(application.status)) throw new Refusal(500, '请先开始沟通，再联系申请人')
      const applicant = state.accounts.byKey(application.owner)
      if (!applicant) throw new Refusal(404, '申请人不存在')
      return ok({
        publicUserId: String(applicant.id),
        nickname: applicant.nickname ?? applicant.username,
        avatar: applicant.avatar ?? '',
        imUserId: applicant.imUserId,
      })
    }),
  )

  // ---- the initial contract ----
  app.get(
    '/app/staff/hr/applications/:id/initial-contract',
    route('hr.initialContract', { params: idParams, querystring: noQuery }),
    staff(async (request, account) => {
      const contract = store.contractOfApplication(assigned(request, account))
      return ok(contract ? wireContract(contract) : null)
    }),
  )
  app.post(
    '/app/staff/hr/applications/:id/initial-contract',
    route('hr.createContract', { params: idParams, body: contractBody }),
    staff(async (request, account) => {
      const application = assigned(request, account)
      const body = request.body
      if (body.contractType !== 'INITIAL' || (body.applicationId && body.applicationId !== application.id)) throw new Refusal(400, '合同类型或申请不符')
      if (body.version !== undefined && String(body.version) !== String(application.version)) throw new Refusal(409, '数据已更新，请刷新后重试')
      if (store.contractOfApplication(application)) throw new Refusal(500, '该申请已有初始合同')
      checkDates(body, 'INITIAL')
      checkCopies(account, body.attachmentOssIds)
      const contract = store.createContract(application, account, {
        startTime: storedTime(body.startTime),
        endTime: storedTime(body.endTime),
        attachmentOssIds: body.attachmentOssIds ?? [],
      })
      if (!body.attachmentOssIds?.length) contract.status = 'REQUESTED'
      return ok(contract.id, '合同已创建')
    }),
  )
  app.put(
    '/app/staff/hr/applications/:id/initial-contract/:contractId',
    route('hr.updateContract', { params: contractParams, body: contractBody }),
    staff(async (request, account) => {
      const application = assigned(request, account)
      const contract = store.contractOfApplication(application)
      if (!contract || contract.id !== request.params.contractId || request.body.contractType !== 'INITIAL') throw new Refusal(404, '合同不存在')
      edit(account, contract, request.body)
      return ok(wireContract(contract), '合同已保存')
    }),
  )

  // ---- relations ----
  app.get(
    '/app/staff/hr/relations',
    route('hr.relations', { querystring: relationsQuery }),
    staff(async (request, account) => {
      const { publicUserId } = request.query
      const rows = hr.relationsOf(account).filter((application) => !publicUserId || application.owner === publicUserId)
      const found = page(rows, request.query, 12)
      return ok({ rows: found.rows.map(wireRelation), total: found.total })
    }),
  )
  app.get(
    '/app/staff/hr/relations/:id',
    route('hr.relation', { params: idParams, querystring: noQuery }),
    staff(async (request, account) => ok(wireRelationDetail(kept(request, account)))),
  )
  app.put(
    '/app/staff/hr/relations/:id/vip-level',
    route('hr.vipLevel', { params: idParams, body: vipBody }),
    staff(async (request, account) => {
      const owner = state.accounts.byKey(kept(request, account).owner)
      if (!owner) throw new Refusal(404, '大神关系不存在')
      const status = state.membership.status(owner)
      if (!status.vipActive) throw new Refusal(500, '权益未开通或已过期，开通后才能调整等级')
      if (!state.membership.levels().some((entry) => entry.level === request.body.vipLevel)) throw new Refusal(400, '等级不存在')
      if (status.vipLevel === request.body.vipLevel) throw new Refusal(500, '已是该等级')
      state.membership.setStatus(owner, { vipLevel: request.body.vipLevel })
      return ok(null, '已调整')
    }),
  )

  // ---- renewals: the pending renewal of a provider the caller keeps ----
  const keptRenewal = (request, account) => {
    const renewal = store.contract(request.params.contractId)
    const owner = renewal ? state.accounts.byKey(renewal.owner) : null
    if (!renewal || renewal.contractType !== 'RENEWAL' || !owner || !hr.relationsOf(account).some((item) => item.owner === renewal.owner))
      refuse(404, '续约合同不存在')
    return renewal
  }
  app.get(
    '/app/staff/hr/renewals/:contractId',
    route('hr.renewal', { params: renewalParams, querystring: noQuery }),
    staff(async (request, account) => ok(wireContract(keptRenewal(request, account)))),
  )
  app.put(
    '/app/staff/hr/renewals/:contractId',
    route('hr.updateRenewal', { params: renewalParams, body: contractBody }),
    staff(async (request, account) => {
      const renewal = keptRenewal(request, account)
      if (request.body.contractType !== 'RENEWAL') throw new Refusal(400, '合同类型不符')
      edit(account, renewal, request.body)
      return ok(wireContract(renewal), '合同已保存')
    }),
  )
}
