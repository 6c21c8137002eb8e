/*
 * The applicant's rules, pure: application statuses and their groups, the "me" entry's
 * decision, card and checklist, the choice of games and directions within the entitlement,
 * the apply request, the deposit due in whole cents, the contract and renewal texts, copy
 * files and request ids.
 */
import { formatCents, toCentsBig } from '../../shared/format/money.js'
import { serviceTypeLabel } from '../../shared/format/serviceTypes.js'

// ---- application ----

export const ApplicationStatus = Object.freeze({
  waiting: 'WAITING_ASSIGNMENT',
  assigned: 'ASSIGNED',
  communicating: 'COMMUNICATING',
  contractPending: 'CONTRACT_PENDING',
  reviewPending: 'REVIEW_PENDING',
  depositPending: 'DEPOSIT_PENDING',
  approved: 'APPROVED',
  partiallyApproved: 'PARTIALLY_APPROVED',
  rejected: 'REJECTED',
  cancelled: 'CANCELLED',
})
const S = ApplicationStatus

const STATUS_DISPLAY = Object.freeze({
  [S.waiting]: ['正在匹配入驻顾问', '申请已成功保存，我们正在为你匹配合适的入驻顾问。', '#FFA726'],
  [S.assigned]: ['已匹配专属入驻顾问', '你的入驻申请已进入专属服务阶段，请留意后续消息。', '#3D8BFF'],
  [S.communicating]: ['入驻沟通中', '正在与你确认擅长方向与个人资料。', '#3D8BFF'],
  [S.contractPending]: ['合同上传中', '合同信息已创建，请上传合同副本。', '#8B5CF6'],
  [S.reviewPending]: ['合同核验中', '双方合同副本已提交，等待后台核验。', '#8B5CF6'],
  [S.depositPending]: ['等待缴纳保证金', '合同已核验通过，缴纳保证金后将正式开通服务授权。', '#FFA726'],
  [S.approved]: ['大神服务已开通', '合同核验通过，大神身份及本次申请的游戏服务权限均已开通。', '#22B573'],
  [S.partiallyApproved]: ['部分方向已通过', '已通过方向将进入服务授权，未通过方向可查看原因后重新申请。', '#22B573'],
  [S.rejected]: ['本次申请未通过', '请查看原因，完善资料后可以重新提交申请。', '#E45858'],
  [S.cancelled]: ['申请已取消', '如仍希望成为大神，可以重新提交申请。', '#8B96A8'],
})
const OTHER_STATUS = ['申请处理中', '平台正在处理你的入驻申请。', '#3D8BFF']

export function statusDisplay(status) {
  const [title, description, color] = STATUS_DISPLAY[status] ?? OTHER_STATUS
  return { title, description, color }
}

const ADVISOR_SHOWN = new Set([S.assigned, S.communicating, S.contractPending, S.reviewPending, S.depositPending, S.approved, S.partiallyApproved])
const CHAT_OPEN = new Set([S.communicating, S.contractPending, S.reviewPending, S.depositPending, S.approved, S.partiallyApproved])
const FINISHED = new Set([S.approved, S.partiallyApproved, S.rejected, S.cancelled])
// From the contract step on, and still once approved: the signed contract stays shown.
const CONTRACT_LOADED = new Set([S.contractPending, S.reviewPending, S.depositPending, S.approved, S.partiallyApproved])

export const advisorShown = (application) =>
  Boolean(application) && ADVISOR_SHOWN.has(application.status) && Boolean(application.hrNickname || application.hrAvatar)
export const advisorChatOpen = (application) => Boolean(application?.hrImUserId) && CHAT_OPEN.has(application.status)
export const isFinished = (application) => Boolean(application) && FINISHED.has(application.status)
export const loadsContract = (application) => Boolean(application) && CONTRACT_LOADED.has(application.status)
export const isOpen = (application) => Boolean(application) && !FINISHED.has(application.status)
// Once the contract is verified (in review, then awaiting the deposit) the server no longer
// takes a cancel, so it is not offered there.
const CANCEL_CLOSED = new Set([S.reviewPending, S.depositPending])
export const isCancellable = (application) => isOpen(application) && !CANCEL_CLOSED.has(application.status)

/*
 * Whether the view shows the form rather than the application: when there is none, or a
 * finished one the user starts again from. A provider adding directions starts straight
 * from an approved one: its result is the services they already have.
 */
export function showsForm(application, { adding = false, restarted = false } = {}) {
  if (!application) return true
  if (!isFinished(application)) return false
  return restarted || (adding && application.status === S.approved)
}

export const intentReviewLabel = (reviewStatus) => ({ APPROVED: '已通过', REJECTED: '未通过' })[reviewStatus] ?? '审核中'

// ---- the "me" entry ----

export const EntryAction = Object.freeze({
  toast: 'toast',
  none: 'none',
  kyc: 'kyc',
  wallet: 'wallet',
  desk: 'desk',
  onboarding: 'onboarding',
})

/*
 * facts: { youthRestricted, identityKnown, provider, providerProfileFailed, staff,
 *          realNameVerified, walletActive, allowed, blockReason, application }
 * Answers { action, message? } in the order the rules are checked.
 */
export function onboardingEntryDecision(facts) {
  const { provider } = facts
  if (!provider && facts.youthRestricted) return { action: EntryAction.toast, message: '青少年模式下暂不支持申请成为大神' }
  if (!facts.identityKnown || (provider && facts.providerProfileFailed)) return { action: EntryAction.none }
  if (!provider && facts.staff) return { action: EntryAction.toast, message: '平台客服不能申请成为大神' }
  if (!provider && !facts.realNameVerified) return { action: EntryAction.kyc }
  if (!provider && !facts.walletActive) return { action: EntryAction.wallet }
  if (!provider && !facts.allowed && (!facts.application || isFinished(facts.application))) {
    return { action: EntryAction.toast, message: facts.blockReason || '当前账号暂不能申请成为大神' }
  }
  if (provider) return { action: EntryAction.desk }
  return { action: EntryAction.onboarding }
}

/*
 * The entry card: { title, subtitle, trailing }.
 * facts: { identityKnown, provider, providerProfileFailed, realNameVerified, walletActive,
 *          walletBlockReason, application }
 */
export function onboardingEntryCard(facts) {
  const title = !facts.identityKnown ? '大神服务' : facts.provider ? '大神中心' : '大神入驻'
  if (facts.provider && facts.providerProfileFailed) return { title, subtitle: '运营资料暂时无法获取，请重试', trailing: '重试' }
  if (!facts.identityKnown) return { title, subtitle: '身份状态暂时无法获取，请重试', trailing: '重试' }
  if (facts.provider) return { title, subtitle: '选择游戏与服务方向，申请成为大神', trailing: '查看' }
  if (!facts.realNameVerified) return { title, subtitle: '完成实名认证后申请成为大神', trailing: '去认证' }
  if (!facts.walletActive) return { title, subtitle: facts.walletBlockReason || '钱包未正常开通', trailing: '去处理' }
  if (facts.application?.status === S.approved) return { title, subtitle: '资料已通过，运营档案正在开通', trailing: '查看' }
  if (isOpen(facts.application)) return { title, subtitle: '查看申请进度与专属客服', trailing: '查看' }
  return { title, subtitle: '选择游戏与服务方向，申请成为大神', trailing: '申请' }
}

// The pre-application checklist: [{ key, title, detail, state: 'done'|'todo'|'blocked'|'later', action? }].
export function preApplicationChecklist(eligibility) {
  if (!eligibility) return [{ key: 'eligibility', title: '核对申请资格', detail: '资格服务暂时不可用，点击刷新重试', state: 'blocked' }]
  if (eligibility.staff) return [{ key: 'staff', title: '平台员工不能申请', detail: '客服与大神身份必须分开，请使用个人账号', state: 'blocked' }]
  const verified = eligibility.realNameVerified
  const wallet = eligibility.walletActive
    ? { detail: '已开通', state: 'done' }
    : verified
      ? { detail: eligibility.blockReason || '钱包暂不可用', state: 'todo', action: '去处理' }
      : { detail: '实名后开通，订单收入会结算到这里', state: 'later' }
  return [
    {
      key: 'kyc',
      title: '完成实名认证',
      ...(verified ? { detail: '已完成', state: 'done' } : { detail: '大神需要实名才能结算收入', state: 'todo', action: '去认证' }),
    },
    { key: 'wallet', title: '开通钱包', ...wallet },
    { key: 'path', title: '选主场 · 签合同 · 缴保证金', detail: '提交申请后由入驻顾问陪你走完', state: 'later' },
  ]
}

// The card shown instead of the form when eligibility blocks it, else null.
export function blockedCard(eligibility) {
  if (!eligibility) return { key: 'unknown', title: '申请资格暂时无法确认', detail: '为避免资格判断错误，暂时关闭提交。请检查服务后点击刷新。', action: '' }
  if (eligibility.staff)
    return { key: 'staff', title: '客服账号不可申请大神', detail: '平台客服与大神身份必须隔离，当前账号不能提交或重新提交大神申请。', action: '' }
  if (!eligibility.realNameVerified)
    return { key: 'kyc', title: '完成实名认证后申请', detail: '实名认证审核通过后，才能选择游戏与服务方向并提交申请。', action: '去完成实名认证' }
  if (!eligibility.walletActive)
    return { key: 'wallet', title: '钱包当前不可用', detail: '大神结算依赖正常钱包，请先完成钱包开通或处理冻结状态。', action: '去处理钱包' }
  return null
}

// The first step's button: { label, action, disabled }.
export function firstStepButton(eligibility) {
  if (!eligibility) return { label: '重新检查资格', action: 'recheck', disabled: false }
  if (eligibility.staff) return { label: '员工账号不能申请', action: 'none', disabled: true }
  if (eligibility.allowed) return { label: '下一步', action: 'next', disabled: false }
  if (eligibility.realNameVerified && !eligibility.walletActive) return { label: '去开通钱包', action: 'wallet', disabled: false }
  if (!eligibility.realNameVerified) return { label: '先去实名认证', action: 'kyc', disabled: false }
  return { label: '下一步', action: 'next', disabled: false }
}

// ---- choosing games and directions ----

/*
 * A choice: { games: [gameId], directions: { [gameId]: [serviceType] }, zones: { 'gameId/type': [zoneId] } }.
 * served: [{ gameId, serviceType }] already authorised; limits: { maxGames, maxServicesPerGame }.
 * Each toggle answers { choice, message } (message '' when nothing to say).
 */
export const emptyChoice = () => ({ games: [], directions: {}, zones: {} })
const servedGames = (served) => [...new Set(served.map((scope) => String(scope.gameId)))]
const servedTypes = (served, gameId) => served.filter((scope) => String(scope.gameId) === String(gameId)).map((scope) => scope.serviceType)
export const limitOf = (value) => Math.max(1, Math.trunc(Number(value)) || 1)
const zoneKey = (gameId, type) => `${gameId}/${type}`

export function toggleGame(choice, game, served, limits) {
  const id = String(game.id)
  if (servedGames(served).includes(id)) return { choice, message: '已有游戏不可移除，可在下一步添加新的服务方向' }
  if (choice.games.includes(id)) return { choice: dropGame(choice, id), message: '' }
  const max = limitOf(limits?.maxGames)
  const used = servedGames(served).length + choice.games.length
  if (used < max) return { choice: { ...choice, games: [...choice.games, id] }, message: '' }
  if (max === 1 && served.length === 0) {
    const cleared = choice.games.reduce((next, gameId) => dropGame(next, gameId), choice)
    return { choice: { ...cleared, games: [id] }, message: `已切换为${game.name}` }
  }
  return { choice, message: `当前权益最多选择 ${max} 个游戏` }
}

function dropGame(choice, gameId) {
  const directions = { ...choice.directions }
  delete directions[gameId]
  const zones = Object.fromEntries(Object.entries(choice.zones).filter(([key]) => !key.startsWith(`${gameId}/`)))
  return { games: choice.games.filter((id) => id !== gameId), directions, zones }
}

// game: { id, name, zones: [{ id }] }; a new direction gets every zone of the game.
export function toggleDirection(choice, game, type, served, limits) {
  const id = String(game.id)
  const fixed = servedTypes(served, id)
  if (fixed.includes(type)) return { choice, message: '该服务方向已开通，不可重复选择或取消' }
  const chosen = choice.directions[id] ?? []
  const isServedGame = servedGames(served).includes(id)
  if (chosen.includes(type)) {
    const left = chosen.filter((item) => item !== type)
    const zones = { ...choice.zones }
    delete zones[zoneKey(id, type)]
    if (left.length === 0 && !isServedGame) return { choice: dropGame({ ...choice, zones }, id), message: '' }
    return { choice: { ...choice, directions: { ...choice.directions, [id]: left }, zones }, message: '' }
  }
  const allZones = (game.zones ?? []).map((zone) => String(zone.id))
  const games = choice.games.includes(id) || isServedGame ? choice.games : [...choice.games, id]
  const max = limitOf(limits?.maxServicesPerGame)
  if (fixed.length + chosen.length < max) {
    return {
      choice: { games, directions: { ...choice.directions, [id]: [...chosen, type] }, zones: { ...choice.zones, [zoneKey(id, type)]: allZones } },
      message: '',
    }
  }
  if (max === 1 && fixed.length === 0) {
    const zones = Object.fromEntries(Object.entries(choice.zones).filter(([key]) => !key.startsWith(`${id}/`)))
    return {
      choice: { games, directions: { ...choice.directions, [id]: [type] }, zones: { ...zones, [zoneKey(id, type)]: allZones } },
      message: `已切换为${serviceTypeLabel(type)}`,
    }
  }
  return { choice, message: `每个游戏最多选择 ${max} 个服务` }
}

export function toggleZone(choice, gameId, type, zoneId) {
  const key = zoneKey(gameId, type)
  const current = choice.zones[key] ?? []
  const next = current.includes(zoneId) ? current.filter((id) => id !== zoneId) : [...current, zoneId]
  return { ...choice, zones: { ...choice.zones, [key]: next } }
}

export const chosenZones = (choice, gameId, type) => choice.zones[zoneKey(gameId, type)] ?? []

// Games with new directions: the new games, then served games a direction is added to
// (those stay out of `games`, which counts against the game limit).
const directionGames = (choice) => [
  ...choice.games,
  ...Object.keys(choice.directions).filter((id) => !choice.games.includes(id) && choice.directions[id].length > 0),
]

// games: [{ id, name, zones }]; "已选：<game> · 陪/练, …" or "还没选主场".
export function choiceSummary(choice, games) {
  const parts = directionGames(choice).flatMap((id) => (choice.directions[id] ?? []).map((type) => `${nameOf(games, id)} · ${serviceTypeLabel(type)}`))
  return parts.length ? `已选：${parts.join(', ')}` : '还没选主场'
}
export function gameSummary(choice, games) {
  return choice.games.length ? `已选游戏：${choice.games.map((id) => nameOf(games, id)).join('、')}` : '还没选游戏'
}
const nameOf = (games, id) => games.find((game) => String(game.id) === String(id))?.name ?? ''

// The first refusal of a submit, else ''.
export function submitRefusal(choice, games, agreementAccepted) {
  for (const id of choice.games) if (!(choice.directions[id] ?? []).length) return '请为每个游戏至少选择一个服务方向'
  for (const id of directionGames(choice)) {
    const game = games.find((item) => String(item.id) === id)
    if (!game?.zones?.length) continue
    for (const type of choice.directions[id]) {
      if (!chosenZones(choice, id, type).length) return `请为「${game.name} · ${serviceTypeLabel(type)}」至少选择一个区服`
    }
  }
  if (!agreementAccepted) return '请先阅读并同意入驻协议'
  if (!directionGames(choice).length) return '请为每个游戏至少选择一个服务方向'
  return ''
}

// The apply request's intents; zones only for games that have them.
export function intentsOf(choice, games) {
  return directionGames(choice).flatMap((id) => {
    const game = games.find((item) => String(item.id) === id)
    return (choice.directions[id] ?? []).map((type) => {
      const zoneIds = game?.zones?.length ? chosenZones(choice, id, type) : []
      return zoneIds.length ? { gameId: id, serviceType: type, zoneIds } : { gameId: id, serviceType: type }
    })
  })
}

// A finished application's intents not already served, as a choice.
export function choiceFromIntents(intents, games, served) {
  let choice = emptyChoice()
  for (const intent of intents ?? []) {
    const game = games.find((item) => String(item.id) === String(intent.gameId))
    if (!game || !game.serviceTypes.includes(intent.serviceType)) continue
    if (served.some((scope) => String(scope.gameId) === game.id && scope.serviceType === intent.serviceType)) continue
    const id = game.id
    const types = choice.directions[id] ?? []
    if (types.includes(intent.serviceType)) continue
    const zones = game.zones.length ? intent.zoneIds.filter((zoneId) => game.zones.some((zone) => zone.id === zoneId)) : []
    choice = {
      games: choice.games.includes(id) || servedGames(served).includes(id) ? choice.games : [...choice.games, id],
      directions: { ...choice.directions, [id]: [...types, intent.serviceType] },
      zones: { ...choice.zones, [zoneKey(id, intent.serviceType)]: zones.length ? zones : game.zones.map((zone) => zone.id) },
    }
  }
  return choice
}

// ---- deposit ----

// Whole cents due: the positive gaps of the scopes, or required − paid without scopes.
export function amountDueCents(deposit) {
  if (!deposit) return 0n
  if (deposit.scopes?.length) {
    return deposit.scopes.reduce((sum, scope) => {
      const gap = toCentsBig(scope.gapAmount) ?? 0n
      return gap > 0n ? sum + gap : sum
    }, 0n)
  }
  const rest = (toCentsBig(deposit.requiredAmount) ?? 0n) - (toCentsBig(deposit.paidAmount) ?? 0n)
  return rest > 0n ? rest : 0n
}
export const amountDueText = (deposit) => formatCents(amountDueCents(deposit))

const LEDGER_LABELS = Object.freeze({ PAY: '缴纳保证金', TOP_UP: '补缴保证金', PENALTY: '纠纷罚款', ADMIN_DEDUCT: '平台扣除', REFUND: '退还保证金' })
export const ledgerLabel = (entryType) => LEDGER_LABELS[entryType] ?? '保证金变动'
export const isDeduction = (entryType) => entryType === 'PENALTY' || entryType === 'ADMIN_DEDUCT'
export const refundStatusLabel = (status) =>
  ({ PENDING: '待审核', PROCESSING: '处理中', APPROVED: '已退款', REJECTED: '已驳回', CANCELLED: '已取消' })[status] ?? status ?? ''
export const depositOwed = (deposit) => Boolean(deposit?.scopes?.some((scope) => (toCentsBig(scope.heldAmount) ?? 0n) < 0n || scope.status === 'OWED'))

// ---- contract ----

export const APPLICANT_EDITABLE = Object.freeze(['DRAFT', 'REQUESTED', 'REJECTED'])
export const applicantMayUpload = (contract) => Boolean(contract) && APPLICANT_EDITABLE.includes(contract.status)

const CONTRACT_STATES = Object.freeze({
  PENDING_REVIEW: ['合同核验中', '双方合同副本已提交，正在等待后台核验。'],
  DEPOSIT_PENDING: ['合同已通过', '合同已核验通过，下一步请按提示缴纳保证金。'],
  APPROVED: ['合同已生效', '合同已完成审核并生效。'],
  ACTIVE: ['合同已生效', '合同已完成审核并生效。'],
  REJECTED: ['核验未通过', '合同核验未通过，请根据核验说明修改后重新提交。'],
  TERMINATED: ['合同已终止', ''],
  EXPIRED: ['合同已到期', ''],
})

// { title, description } of the signing contract.
export function contractStateText(contract) {
  const fixed = CONTRACT_STATES[contract?.status]
  if (fixed) return { title: fixed[0], description: fixed[1] }
  const staff = (contract?.staffAttachmentUrls ?? []).length > 0
  const mine = (contract?.applicantAttachmentUrls ?? []).length > 0
  if (staff && mine) return { title: '双方已上传', description: '双方合同副本均已上传。' }
  if (mine) return { title: '等待人事上传', description: '你的合同副本已上传，正在等待人事上传。' }
  if (staff) return { title: '等待你上传', description: '人事合同副本已上传，请上传你的合同副本。' }
  return { title: '等待双方上传', description: '请等待人事准备合同，双方随后分别上传合同副本。' }
}

export const contractTypeLabel = (type) => (type === 'RENEWAL' ? '续约合同' : '服务合同')

// ---- renewal ----

export const RenewalAction = Object.freeze({ request: 'request', deposit: 'deposit', progress: 'progress' })
const PROGRESS_STATES = new Set(['DRAFT', 'REQUESTED', 'REJECTED', 'PENDING_REVIEW'])

// The archive entry's renewal action: { kind, label } or null.
export function renewalAction(contract) {
  if (!contract) return null
  if (contract.canRequestRenewal) return { kind: RenewalAction.request, label: '申请续约' }
  if (contract.renewalPending && contract.renewalStatus === 'DEPOSIT_PENDING' && contract.renewalContractNo)
    return { kind: RenewalAction.deposit, label: '补缴续约保证金' }
  if (contract.renewalPending && PROGRESS_STATES.has(contract.renewalStatus)) return { kind: RenewalAction.progress, label: '查看续约进度' }
  return null
}

const RENEWAL_STATES = Object.freeze({
  REQUESTED: '续约已发起，等待双方上传本次合同副本',
  DRAFT: '续约合同准备中',
  REJECTED: '续约审核已驳回，请按说明重新提交',
  PENDING_REVIEW: '双方副本已齐全，正在等待后台审核',
  DEPOSIT_PENDING: '续约审核已通过，保证金补足后生效',
  APPROVED: '续约审核已通过，合同将在开始日期生效',
  ACTIVE: '续约合同已生效',
})
export const renewalStateText = (status) => RENEWAL_STATES[status] ?? '续约合同处理中'

export const RENEWAL_STEPS = Object.freeze(['发起续约', '双方上传副本', '补足保证金', '续约生效'])
// The step reached (1..4); a renewal with only a deposit due is at step 3.
export function renewalStep(status, { depositOnly = false } = {}) {
  if (status === 'PENDING_REVIEW') return 2
  if (status === 'DEPOSIT_PENDING') return 3
  if (status === 'APPROVED' || status === 'ACTIVE') return 4
  return depositOnly ? 3 : 1
}

// ---- copies ----

export const COPY_LIMIT = 9
export const COPY_MAX_BYTES = 20 * 1024 * 1024
const COPY_EXTENSIONS = /\.(png|jpe?g|gif|webp|bmp|heic|pdf)$/i

export const isCopyFile = (file) => (file?.type ?? '').startsWith('image/') || file?.type === 'application/pdf' || COPY_EXTENSIONS.test(file?.name ?? '')

// ---- ids ----

// Epoch milliseconds and a number 0..999 in three digits; the server keys it per caller.
export function newRequestId(now = Date.now(), random = Math.random) {
  return `${now}${String(Math.floor(random() * 1000)).padStart(3, '0')}`
}

// Contract numbers reach paths from notices: only this form is accepted.
export const CONTRACT_NO = /^[A-Za-z0-9_-]{1,40}$/
export const isContractNo = (value) => typeof value === 'string' && CONTRACT_NO.test(value)
