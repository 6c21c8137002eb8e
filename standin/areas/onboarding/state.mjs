// Provider onboarding on the server side: each account's applications (intents, HR advisor,
// logs), the service contracts and renewals with both parties' copies, the deposit per
// direction in whole cents with its ledger and refund, deposit payment orders, and each
// account's entitlement. The platform and HR steps are functions the admin API (and later
// HR's routes) call; every write checks the version its caller last saw.
import {
  APPLICANT_EDITABLE,
  ApplicationStatus,
  ContractStatus,
  DAY_MS,
  DEPOSIT_PAY_DAYS,
  ENDED,
  FINISHED,
  OPEN_RENEWAL,
  RENEWAL_CARRIES_DEPOSIT,
  STALE,
  defaultEntitlement,
} from './rules.mjs'
import { centsText, serverTimeText } from '../../wire.mjs'
import { randomBytes } from 'node:crypto'
import { refuse } from '../../envelope.mjs'
import { gameById } from '../groups/state.mjs'

export function createOnboardingStore({ now, accounts, wallet, providers, workspace, membership = null }) {
  let applications // id -> application
  let contracts // id -> contract
  let depositOrders // order number -> order
  let entitlements // account id -> the operator's entitlement overrides
  let answers // account id + kind + request id -> { fingerprint, answer }
  let perDirectionCents
  let sequence

  function clear() {
    applications = new Map()
    contracts = new Map()
    depositOrders = new Map()
    entitlements = new Map()
    answers = new Map()
    perDirectionCents = 50_000
    sequence = 0
  }
  clear()

  const key = (account) => String(account.id)
  const accountOf = (accountKey) => accounts.list().find((account) => String(account.id) === accountKey) ?? null
  const stamp = () => serverTimeText(now())
  const nextId = () => String(1_000_000 + ++sequence)
  const checkVersion = (record, version) => {
    if (String(version) !== String(record.version)) refuse(409, STALE)
  }
  const touch = (record) => {
    record.version += 1
  }

  // ---- entitlement ----
  // The membership decides the entitlement; the operator's overrides (HR's level change,
  // tests) sit on top of it.
  const entitlementOf = (account) => {
    const base = membership ? membership.entitlement(account) : defaultEntitlement()
    const { vipLevel, levelName, vipActive, maxGames, maxServicesPerGame, grace } = base
    return {
      ...defaultEntitlement(),
      ...{ vipLevel, levelName, vipActive, maxGames, maxServicesPerGame, grace },
      ...(entitlements.get(key(account)) ?? {}),
    }
  }
  const entitlementOverrides = (account) => ({ ...(entitlements.get(key(account)) ?? {}) })
  function setEntitlement(account, values) {
    entitlements.set(key(account), { ...(entitlements.get(key(account)) ?? {}), ...values })
    return entitlementOf(account)
  }
  // Directions the account already serves (approved authorizations).
  function servedScopes(account) {
    const record = providers.ofAccount(account)
    return (record?.authorizations ?? []).filter((item) => item.status === 'APPROVED').map((item) => ({ gameId: item.gameId, serviceType: item.serviceType }))
  }

  // ---- applications ----
  const applicationsOf = (account) => [...applications.values()].filter((item) => item.owner === key(account))
  const currentApplication = (account) => applicationsOf(account).at(-1) ?? null

  function log(application, actionType, content) {
    application.logs.push({
      actionType,
      toStatus: application.status,
      content,
      createTime: stamp(),
    })
  }
  function move(application, status, actionType, content) {
    application.status = status
    application.lastStatusTime = stamp()
    touch(application)
    log(application, actionType, content)
  }

  // Intents: [{ gameId, serviceType, zoneIds? }]; refused beyond the entitlement, for games
  // not open to onboarding, served or repeated directions, or zones the game does not have.
  // `refusal()` is the eligibility's reason not to take a new application ('' when none).
  function apply(account, { intents, requestId }, refusal = () => '') {
    const earlier = answers.get(`${key(account)}\napply\n${requestId}`)
    const fingerprint = JSON.stringify(intents)
    if (earlier) return earlier.fingerprint === fingerprint ? earlier.answer : refuse(409, '该请求编号已用于另一笔申请')
    const refused = refusal()
    if (refused) refuse(500, refused)
    const open = currentApplication(account)
    if (open && !FINISHED.has(open.status)) refuse(500, '已有进行中的入驻申请')
    const served = servedScopes(account)
    const entitlement = entitlementOf(account)
    const seen = new Set()
    for (const intent of intents) {
      const game = gameById(intent.gameId)
      if (!game) refuse(500, '游戏不可入驻')
      const scope = `${intent.gameId}/${intent.serviceType}`
      if (seen.has(scope) || served.some((item) => `${item.gameId}/${item.serviceType}` === scope)) refuse(500, '服务方向重复或已开通')
      seen.add(scope)
      if (game.zones.length === 0 && intent.zoneIds?.length) refuse(500, '该游戏没有区服')
      if (game.zones.length > 0 && !intent.zoneIds?.length) refuse(500, '请选择区服')
      if ((intent.zoneIds ?? []).some((zoneId) => !game.zones.some((zone) => zone.id === zoneId))) refuse(500, '区服不存在')
    }
    const all = [...served, ...intents]
    const games = new Set(all.map((item) => String(item.gameId)))
    if (games.size > Math.max(1, entitlement.maxGames)) refuse(500, `当前权益最多选择 ${Math.max(1, entitlement.maxGames)} 个游戏`)
    for (const gameId of games) {
      if (all.filter((item) => String(item.gameId) === gameId).length > Math.max(1, entitlement.maxServicesPerGame)) {
        refuse(500, `每个游戏最多选择 ${Math.max(1, entitlement.maxServicesPerGame)} 个服务`)
      }
    }
    const id = nextId()
    const application = {
      id,
      applicationNo: `OB${String(now()).slice(-8)}${id.slice(-4)}`,
      owner: key(account),
      status: ApplicationStatus.waiting,
      version: 1,
      submittedTime: stamp(),
      lastStatusTime: stamp(),
      adding: served.length > 0,
      hr: null,
      contractId: null,
      intents: intents.map((intent, i) => ({
        id: `${id}${String(i + 1).padStart(2, '0')}`,
        gameId: String(intent.gameId),
        serviceType: intent.serviceType,
        zoneIds: [...(intent.zoneIds ?? [])],
        reviewStatus: 'PENDING',
        rejectReason: '',
      })),
      logs: [],
    }
    log(application, 'SUBMIT', '提交入驻申请')
    applications.set(id, application)
    const answer = { id, applicationNo: application.applicationNo }
    answers.set(`${key(account)}\napply\n${requestId}`, {
      fingerprint,
      answer,
    })
    return answer
  }

  function cancel(account, { version, reason }) {
    const application = currentApplication(account)
    if (!application || FINISHED.has(application.status)) refuse(500, '没有可取消的入驻申请')
    checkVersion(application, version)
    if (application.status === ApplicationStatus.depositPending || application.status === ApplicationStatus.reviewPending) refuse(500, '合同核验后不能取消申请')
    move(application, ApplicationStatus.cancelled, 'CANCEL', reason)
    const contract = application.contractId ? contracts.get(application.contractId) : null
    if (contract && !ENDED.has(contract.status)) {
      contract.status = ContractStatus.terminated
      contract.terminateReason = '申请已取消'
      touch(contract)
    }
  }

  // HR: assignment to a member who holds HR_SERVICE.
  function assign(application, hrAccount) {
    if (!workspace.rolesOf(hrAccount).includes('HR_SERVICE')) refuse(500, '该账号不是入驻顾问')
    if (application.status !== ApplicationStatus.waiting && application.status !== ApplicationStatus.assigned) refuse(500, '申请当前不能分配顾问')
    application.hr = key(hrAccount)
    move(application, ApplicationStatus.assigned, 'ASSIGN', `已分配入驻顾问 ${hrAccount.nickname ?? hrAccount.username}`)
  }

  const hrOwns = (application, hrAccount) => {
    if (application.hr !== key(hrAccount)) refuse(403, '无权处理该申请')
  }

  // HR's actions on an application: START_COMMUNICATION and REJECT.
  function hrAction(application, hrAccount, { action, version, reason = '' }) {
    hrOwns(application, hrAccount)
    checkVersion(application, version)
    if (action === 'START_COMMUNICATION') {
      if (application.status !== ApplicationStatus.assigned) refuse(500, '申请当前不能开始沟通')
      move(application, ApplicationStatus.communicating, action, '入驻顾问已开始沟通')
    } else if (action === 'REJECT') {
      if (FINISHED.has(application.status)) refuse(500, '申请已结束')
      for (const intent of application.intents)
        if (intent.reviewStatus === 'PENDING')
          Object.assign(intent, {
            reviewStatus: 'REJECTED',
            rejectReason: reason,
          })
      move(application, ApplicationStatus.rejected, action, reason || '申请未通过')
    } else {
      refuse(500, '不支持的操作')
    }
  }

  // ---- contracts ----
  const scopeOf = (intent) => ({
    gameId: intent.gameId,
    serviceType: intent.serviceType,
    zoneIds: [...intent.zoneIds],
    status: 'PENDING',
    requiredCents: perDirectionCents,
    heldCents: 0,
    forfeitedCents: 0,
  })

  function newContract(owner, { contractType, startTime, endTime, scopes, applicationId = null, previousContractNo = '' }) {
    const id = nextId()
    const contract = {
      id,
      contractNo: `HT${String(now()).slice(-8)}${id.slice(-4)}`,
      owner,
      applicationId,
      previousContractNo,
      contractType,
      status: ContractStatus.draft,
      startTime,
      endTime,
      staffAttachmentOssIds: [],
      applicantAttachmentOssIds: [],
      rejectReason: '',
      terminateReason: '',
      version: 1,
      submittedTime: '',
      reviewedTime: '',
      createTime: stamp(),
      payDeadline: null,
      scopes,
      ledger: [],
      refund: null,
      renewalContractId: null,
    }
    contracts.set(id, contract)
    return contract
  }

  const contractOfApplication = (application) => (application?.contractId ? contracts.get(application.contractId) : null)
  const contractByNo = (contractNo) => [...contracts.values()].find((item) => item.contractNo === contractNo) ?? null
  const contractsOf = (account) => [...contracts.values()].filter((item) => item.owner === key(account))

  // HR creates the initial contract for an application in communication.
  function createContract(application, hrAccount, { startTime, endTime, attachmentOssIds = [] }) {
    hrOwns(application, hrAccount)
    if (application.status !== ApplicationStatus.communicating) refuse(500, '申请当前不能创建合同')
    const contract = newContract(application.owner, {
      contractType: 'INITIAL',
      startTime,
      endTime,
      applicationId: application.id,
      scopes: application.intents.filter((intent) => intent.reviewStatus !== 'REJECTED').map(scopeOf),
    })
    application.contractId = contract.id
    move(application, ApplicationStatus.contractPending, 'CREATE_CONTRACT', '入驻顾问已创建合同')
    if (attachmentOssIds.length) staffCopies(contract, attachmentOssIds)
    return contract
  }

  // Both copies move the contract (and its application) on to review.
  function copiesChanged(contract) {
    if (contract.staffAttachmentOssIds.length && contract.applicantAttachmentOssIds.length) {
      contract.status = ContractStatus.pendingReview
      contract.submittedTime = stamp()
      contract.rejectReason = ''
      const application = applications.get(contract.applicationId ?? '')
      if (application && application.status === ApplicationStatus.contractPending)
        move(application, ApplicationStatus.reviewPending, 'COPIES_COMPLETE', '双方合同副本已提交')
    } else if (contract.status === ContractStatus.draft) {
      contract.status = ContractStatus.requested
    }
    touch(contract)
  }

  function staffCopies(contract, ossIds) {
    if (!APPLICANT_EDITABLE.has(contract.status)) refuse(500, '合同当前不能上传副本')
    contract.staffAttachmentOssIds = [...ossIds]
    copiesChanged(contract)
  }

  // The applicant's copies: their own uploads only, images or PDF.
  function applicantCopies(account, contract, { attachmentOssIds, version }, uploads) {
    if (!contract || contract.owner !== key(account)) refuse(404, '合同不存在')
    checkVersion(contract, version)
    if (!APPLICANT_EDITABLE.has(contract.status)) refuse(500, '合同当前不能上传副本')
    const files = attachmentOssIds.map((id) => uploads.get(id))
    if (files.some((file) => !file || file.ownerId !== account.id)) refuse(500, '只能提交自己上传的合同文件')
    if (files.some((file) => !(file.type.startsWith('image/') || /\.pdf$/i.test(file.name)))) refuse(500, '只能上传合同照片或 PDF 文件')
    contract.applicantAttachmentOssIds = [...attachmentOssIds]
    copiesChanged(contract)
  }

  // ---- deposit ----
  const gapOf = (scope) => Math.max(0, scope.requiredCents - scope.heldCents)
  const dueOf = (contract) => contract.scopes.reduce((sum, scope) => sum + gapOf(scope), 0)
  const heldOf = (contract) => contract.scopes.reduce((sum, scope) => sum + scope.heldCents, 0)

  function ledgerEntry(contract, scope, entryType, changeCents, reason) {
    contract.ledger.push({
      ledgerNo: `DL${nextId()}`,
      gameId: scope?.gameId ?? '',
      serviceType: scope?.serviceType ?? '',
      entryType,
      changeCents,
      reason,
      createTime: stamp(),
    })
  }

  // The platform's review of a contract's copies.
  function verify(contract, { approved, reason = '' }) {
    if (contract.status !== ContractStatus.pendingReview) refuse(500, '合同当前不在核验中')
    contract.reviewedTime = stamp()
    const application = applications.get(contract.applicationId ?? '')
    if (!approved) {
      contract.status = ContractStatus.rejected
      contract.rejectReason = reason
      touch(contract)
      if (application?.status === ApplicationStatus.reviewPending)
        move(application, ApplicationStatus.contractPending, 'CONTRACT_REJECTED', reason || '合同核验未通过')
      return contract
    }
    if (contract.contractType === 'RENEWAL') carryDeposit(contract)
    if (dueOf(contract) > 0) {
      contract.status = ContractStatus.depositPending
      contract.payDeadline = now() + DEPOSIT_PAY_DAYS * DAY_MS
    } else {
      approveContract(contract)
    }
    touch(contract)
    if (application?.status === ApplicationStatus.reviewPending) {
      if (contract.status === ContractStatus.depositPending) move(application, ApplicationStatus.depositPending, 'CONTRACT_VERIFIED', '合同已核验通过')
      else finishApplication(application)
    }
    return contract
  }

  // A renewal is due at the rate of its review and takes over what its predecessor holds
  // for the same directions.
  function carryDeposit(renewal) {
    for (const scope of renewal.scopes) scope.requiredCents = perDirectionCents
    const previous = contractByNo(renewal.previousContractNo)
    // A deposit with a refund under way is not the renewal's to take.
    if (!previous || refundOpen(previous)) return
    for (const scope of renewal.scopes) {
      const old = previous.scopes.find((item) => item.gameId === scope.gameId && item.serviceType === scope.serviceType)
      if (!old || old.heldCents <= 0) continue
      scope.heldCents += old.heldCents
      ledgerEntry(renewal, scope, 'CARRY_OVER', old.heldCents, `由合同 ${previous.contractNo} 转入`)
      ledgerEntry(previous, old, 'CARRY_OVER', -old.heldCents, `转入续约合同 ${renewal.contractNo}`)
      old.heldCents = 0
    }
  }

  function approveContract(contract) {
    contract.payDeadline = null
    for (const scope of contract.scopes) scope.status = 'APPROVED'
    contract.status = contract.contractType === 'RENEWAL' ? ContractStatus.approved : ContractStatus.active
    if (contract.contractType === 'RENEWAL') activateRenewals()
  }

  // Per-intent decisions before the deposit: a rejected intent leaves the contract's scopes.
  function decideIntent(application, intentId, { approved, reason = '' }) {
    const intent = application.intents.find((item) => item.id === intentId)
    if (!intent) refuse(404, '申请方向不存在')
    Object.assign(intent, {
      reviewStatus: approved ? 'APPROVED' : 'REJECTED',
      rejectReason: approved ? '' : reason,
    })
    const contract = contractOfApplication(application)
    if (contract && !approved)
      contract.scopes = contract.scopes.filter((scope) => !(scope.gameId === intent.gameId && scope.serviceType === intent.serviceType))
    if (contract) touch(contract)
    touch(application)
  }

  // The deposit is complete: every intent not rejected is approved and served.
  function finishApplication(application) {
    const account = accountOf(application.owner)
    const granted = application.intents.filter((intent) => intent.reviewStatus !== 'REJECTED')
    for (const intent of granted) intent.reviewStatus = 'APPROVED'
    if (granted.length === 0) {
      move(application, ApplicationStatus.rejected, 'DECIDE', '申请方向均未通过')
      return
    }
    if (account) openServices(account, granted)
    const partly = granted.length < application.intents.length
    move(application, partly ? ApplicationStatus.partiallyApproved : ApplicationStatus.approved, 'APPROVE', partly ? '部分方向已通过' : '大神服务已开通')
  }

  // The provider identity and the authorizations the desk and orders read.
  function openServices(account, intents) {
    workspace.setProvider(account, true)
    const record = providers.ofAccount(account) ?? providers.put({ displayName: account.nickname ?? account.username, packages: [] }, account)
    for (const intent of intents) {
      const authorizationId = `${record.providerNo}-${intent.gameId}-${intent.serviceType}`
      const existing = record.authorizations.find((item) => item.authorizationId === authorizationId)
      if (existing)
        Object.assign(existing, {
          status: 'APPROVED',
          zoneIds: [...intent.zoneIds],
        })
      else
        record.authorizations.push({
          authorizationId,
          gameId: intent.gameId,
          serviceType: intent.serviceType,
          zoneIds: [...intent.zoneIds],
          status: 'APPROVED',
        })
    }
    record.operating = true
  }

  // Settles a payment order once: what the gaps take is held, the rest goes back to the
  // income account (tax-exempt). A settled or closed order settles to nothing.
  function settleOrder(order) {
    if (order.status !== 'pending') return order
    const contract = contractByNo(order.contractNo)
    let rest = order.amountCents
    const payable =
      contract &&
      (contract.status === ContractStatus.depositPending || contract.status === ContractStatus.active || contract.status === ContractStatus.approved)
    if (payable) {
      const first = contract.status === ContractStatus.depositPending
      for (const scope of contract.scopes) {
        const part = Math.min(gapOf(scope), rest)
        if (part <= 0) continue
        scope.heldCents += part
        rest -= part
        ledgerEntry(contract, scope, first ? 'PAY' : 'TOP_UP', part, first ? '缴纳保证金' : '补缴保证金')
      }
    }
    order.status = 'paid'
    order.paidAt = now()
    order.appliedCents = order.amountCents - rest
    order.excessCents = rest
    const owner = accountOf(order.owner)
    if (rest > 0 && owner)
      wallet.creditIncome(owner, {
        changeCents: rest,
        bizType: 'deposit_excess_refund',
        title: '保证金多缴退回',
        exempt: true,
      })
    if (payable && contract.status === ContractStatus.depositPending && dueOf(contract) === 0) {
      approveContract(contract)
      touch(contract)
      const application = applications.get(contract.applicationId ?? '')
      if (application?.status === ApplicationStatus.depositPending) finishApplication(application)
    } else if (payable) {
      touch(contract)
    }
    return order
  }

  function addDepositOrder(account, contract, { channel, origin }) {
    const amountCents = dueOf(contract)
    const orderNo = `D${String(now()).slice(-10)}${nextId().slice(-4)}`
    const pageToken = randomBytes(16).toString('base64url')
    const payPageUrl = `${origin}/pay/${orderNo}?t=${pageToken}`
    const order = {
      orderNo,
      owner: key(account),
      contractNo: contract.contractNo,
      channel,
      amountCents,
      status: 'pending',
      qrCode: payPageUrl,
      payPageUrl,
      pageToken,
      appliedCents: 0,
      excessCents: 0,
    }
    depositOrders.set(orderNo, order)
    return order
  }

  // Penalties and deductions take from what a direction holds; what it cannot cover is owed.
  function deduct(contract, { gameId, serviceType, cents, reason, entryType }) {
    const scope = contract.scopes.find((item) => item.gameId === String(gameId) && item.serviceType === serviceType)
    if (!scope) refuse(404, '合同没有该服务方向')
    scope.heldCents -= cents
    scope.forfeitedCents += cents
    ledgerEntry(contract, scope, entryType, -cents, reason)
    touch(contract)
  }

  const refundableOf = (contract) => (ENDED.has(contract.status) ? Math.max(0, heldOf(contract)) : 0)
  const owed = (contract) => contract.scopes.some((scope) => scope.heldCents < 0)
  const refundOpen = (contract) => contract.refund?.status === 'PENDING' || contract.refund?.status === 'PROCESSING'
  // A renewal takes the deposit over, so a deposit is either refunded or carried, never both.
  const renewalOpen = (contract) => {
    const renewal = renewalOf(contract)
    return Boolean(renewal) && (OPEN_RENEWAL.has(renewal.status) || renewal.status === ContractStatus.approved)
  }
  function refundBlock(contract) {
    if (refundOpen(contract)) return '退款申请正在处理中'
    if (renewalOpen(contract)) return RENEWAL_CARRIES_DEPOSIT
    if (owed(contract)) return '保证金有欠款，结清前不能申请退还'
    if (!ENDED.has(contract.status)) return '合同生效期间不能申请退还保证金'
    if (refundableOf(contract) <= 0) return '当前没有可退还的保证金'
    return ''
  }

  function applyRefund(account, contract, { requestId, reason }) {
    const earlier = answers.get(`${key(account)}\nrefund\n${requestId}`)
    if (earlier) return earlier.fingerprint === contract.contractNo ? earlier.answer : refuse(409, '该请求编号已用于另一笔操作')
    const blocked = refundBlock(contract)
    if (blocked) refuse(500, blocked)
    contract.refund = {
      refundNo: `RF${nextId()}`,
      requestedCents: refundableOf(contract),
      approvedCents: 0,
      status: 'PENDING',
      rejectReason: '',
      reason,
    }
    touch(contract)
    const answer = { refundNo: contract.refund.refundNo }
    answers.set(`${key(account)}\nrefund\n${requestId}`, {
      fingerprint: contract.contractNo,
      answer,
    })
    return answer
  }

  // The platform's decision; an approved refund goes to the income account, tax-exempt.
  function decideRefund(contract, { status, reason = '' }) {
    const refund = contract.refund
    if (!refund || (refund.status !== 'PENDING' && refund.status !== 'PROCESSING')) refuse(500, '没有待处理的退款申请')
    refund.status = status
    if (status === 'REJECTED') refund.rejectReason = reason
    if (status === 'APPROVED') {
      // Only what the directions still hold goes back, whatever was asked for.
      let rest = refund.requestedCents
      for (const scope of contract.scopes) {
        const part = Math.min(Math.max(0, scope.heldCents), rest)
        if (part <= 0) continue
        scope.heldCents -= part
        rest -= part
        ledgerEntry(contract, scope, 'REFUND', -part, '退还保证金')
      }
      refund.approvedCents = refund.requestedCents - rest
      const owner = accountOf(contract.owner)
      if (owner && refund.approvedCents > 0)
        wallet.creditIncome(owner, {
          changeCents: refund.approvedCents,
          bizType: 'deposit_refund',
          title: '保证金退还',
          exempt: true,
        })
    }
    touch(contract)
    return refund
  }

  // ---- renewal ----
  function requestRenewal(account, contractNo, requestId) {
    const earlier = answers.get(`${key(account)}\nrenewal\n${requestId}`)
    if (earlier) return earlier.fingerprint === contractNo ? earlier.answer : refuse(409, '该请求编号已用于另一笔操作')
    const contract = contractByNo(contractNo)
    if (!contract || contract.owner !== key(account)) refuse(404, '合同不存在')
    if (!canRenew(contract)) refuse(500, '当前合同不能申请续约')
    const start = Math.max(now(), parseTime(contract.endTime) ?? now())
    const renewal = newContract(contract.owner, {
      contractType: 'RENEWAL',
      startTime: serverTimeText(start),
      endTime: serverTimeText(start + 365 * DAY_MS),
      previousContractNo: contract.contractNo,
      scopes: contract.scopes.filter((scope) => scope.status === 'APPROVED').map((scope) => ({ ...scopeOf(scope), zoneIds: [...scope.zoneIds] })),
    })
    renewal.status = ContractStatus.requested
    contract.renewalContractId = renewal.id
    touch(contract)
    const answer = renewal.id
    answers.set(`${key(account)}\nrenewal\n${requestId}`, {
      fingerprint: contractNo,
      answer,
    })
    return answer
  }
  const renewalOf = (contract) => (contract.renewalContractId ? contracts.get(contract.renewalContractId) : null)
  const canRenew = (contract) =>
    (contract.status === ContractStatus.active || contract.status === ContractStatus.expired) &&
    !OPEN_RENEWAL.has(renewalOf(contract)?.status) &&
    !refundOpen(contract)
  const pendingRenewal = (account) =>
    contractsOf(account).find((item) => item.contractType === 'RENEWAL' && (OPEN_RENEWAL.has(item.status) || item.status === ContractStatus.approved)) ?? null

  function withdrawRenewal(account, renewal, version) {
    if (!renewal || renewal.owner !== key(account) || renewal.contractType !== 'RENEWAL') refuse(404, '续约合同不存在')
    checkVersion(renewal, version)
    if (!APPLICANT_EDITABLE.has(renewal.status) && renewal.status !== ContractStatus.pendingReview) refuse(500, '续约合同当前不能撤回')
    renewal.status = ContractStatus.terminated
    renewal.terminateReason = '申请人撤回续约'
    touch(renewal)
  }

  // ---- the clock ----
  function parseTime(text) {
    const match = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$/.exec(String(text ?? ''))
    return match ? Date.UTC(+match[1], +match[2] - 1, +match[3], +match[4], +match[5], +match[6]) - 8 * 3600 * 1000 : null
  }
  function activateRenewals() {
    for (const renewal of contracts.values()) {
      if (renewal.contractType !== 'RENEWAL' || renewal.status !== ContractStatus.approved) continue
      if ((parseTime(renewal.startTime) ?? Infinity) > now()) continue
      renewal.status = ContractStatus.active
      touch(renewal)
      const previous = contractByNo(renewal.previousContractNo)
      if (previous && previous.status === ContractStatus.active) {
        previous.status = ContractStatus.expired
        touch(previous)
      }
    }
  }
  // Overdue deposits close the signing; contracts past their end expire.
  function sweep() {
    for (const contract of contracts.values()) {
      if (
        contract.status === ContractStatus.depositPending &&
        contract.payDeadline !== null &&
        contract.payDeadline <= now() &&
        contract.contractType === 'INITIAL'
      ) {
        contract.status = ContractStatus.terminated
        contract.terminateReason = '保证金逾期未缴，本次签约已关闭'
        touch(contract)
        const application = applications.get(contract.applicationId ?? '')
        if (application?.status === ApplicationStatus.depositPending)
          move(application, ApplicationStatus.cancelled, 'DEPOSIT_OVERDUE', contract.terminateReason)
      }
    }
    activateRenewals()
    for (const contract of contracts.values()) {
      if (contract.status === ContractStatus.active && (parseTime(contract.endTime) ?? Infinity) <= now()) {
        contract.status = ContractStatus.expired
        touch(contract)
      }
    }
  }

  function terminate(contract, reason) {
    contract.status = ContractStatus.terminated
    contract.terminateReason = reason
    touch(contract)
  }

  return {
    clear,
    sweep,
    entitlementOf,
    entitlementOverrides,
    setEntitlement,
    servedScopes,
    setPerDirectionCents: (cents) => (perDirectionCents = cents),
    applicationsOf,
    currentApplication,
    application: (id) => applications.get(String(id)) ?? null,
    allApplications: () => [...applications.values()],
    apply,
    cancel,
    assign,
    hrAction,
    createContract,
    staffCopies,
    applicantCopies,
    verify,
    decideIntent,
    contract: (id) => contracts.get(String(id)) ?? null,
    contractByNo,
    contractsOf,
    contractOfApplication,
    dueOf,
    heldOf,
    gapOf,
    refundableOf,
    refundBlock,
    addDepositOrder,
    depositOrder: (orderNo) => depositOrders.get(orderNo) ?? null,
    depositOrders: (account) => [...depositOrders.values()].filter((order) => order.owner === key(account)),
    settleOrder,
    closeOrder(order) {
      if (order.status === 'pending') order.status = 'closed'
      return order
    },
    deduct,
    applyRefund,
    decideRefund,
    requestRenewal,
    renewalOf,
    canRenew,
    pendingRenewal,
    withdrawRenewal,
    terminate,
    parseTime,
    centsText,
  }
}
