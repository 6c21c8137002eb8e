// Applications and what decides them: the entitlement that bounds the directions asked
// for, the applicant's own steps, HR's assignment and actions, per-intent decisions, and
// the provider's services opened once the deposit is in.
import { ApplicationStatus, ContractStatus, ENDED, FINISHED, defaultEntitlement } from './rules.mjs'
import { refuse } from '../../envelope.mjs'
import { gameById } from '../groups/state.mjs'

export function onboardingApplications(book) {
  const { now, providers, workspace, membership, applications, contracts, entitlements, answers } = book
  const { key, accountOf, stamp, nextId, checkVersion, touch, contractOfApplication } = book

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

  return {
    entitlementOf,
    entitlementOverrides,
    setEntitlement,
    servedScopes,
    applicationsOf,
    currentApplication,
    move,
    apply,
    cancel,
    assign,
    hrOwns,
    hrAction,
    decideIntent,
    finishApplication,
  }
}
