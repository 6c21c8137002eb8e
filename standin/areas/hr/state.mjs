// HR staff on the server side: each member's reception profile (status, welcome and offline
// texts, each write checked against its version) and the reading of the onboarding store that
// HR's routes need: the caller's applications, first handling times and the providers they keep.
// The application and contract machines stay in the onboarding store.
import { refuse } from '../../envelope.mjs'

export const HR_WORK_STATUSES = Object.freeze(['AVAILABLE', 'BUSY', 'OFFLINE'])
export const HR_MESSAGE_MODES = Object.freeze(['PLATFORM', 'PERSONAL'])
export const PLATFORM_HR_WELCOME = '你好，我是你的入驻顾问，接下来由我协助你完成入驻。'
export const PLATFORM_HR_OFFLINE = '入驻顾问暂时离线，上线后会第一时间回复你。'
// Applications HR keeps as "their" providers once the process has finished.
export const RELATION_STATUSES = new Set(['APPROVED', 'PARTIALLY_APPROVED'])
const DAY_MS = 24 * 3600 * 1000

export function createHrStore({ now, workspace, onboarding }) {
  let profiles // account id text -> profile

  function clear() {
    profiles = new Map()
  }
  clear()

  const key = (account) => String(account.id)
  const isHr = (account) => account !== null && workspace.rolesOf(account).includes('HR_SERVICE')

  function profileOf(account) {
    if (!profiles.has(key(account)))
      profiles.set(key(account), {
        workStatus: 'AVAILABLE',
        version: 1,
        maxActiveTasks: 30,
        welcomeMode: 'PLATFORM',
        welcomeMessage: '',
        offlineMode: 'PLATFORM',
        offlineMessage: '',
      })
    return profiles.get(key(account))
  }

  const checkVersion = (profile, version) => {
    if (String(version) !== String(profile.version)) refuse(409, '资料已更新，请刷新后重试')
  }

  function setWorkStatus(account, { workStatus, version }) {
    const profile = profileOf(account)
    checkVersion(profile, version)
    profile.workStatus = workStatus
    profile.version += 1
  }

  function setMessage(account, which, { mode, message = '', version }) {
    const profile = profileOf(account)
    checkVersion(profile, version)
    const text = message.trim()
    if (mode === 'PERSONAL' && !text) refuse(400, '请填写自定义内容')
    profile[`${which}Mode`] = mode
    profile[`${which}Message`] = text
    profile.version += 1
  }

  // Applications the caller was assigned, newest first.
  const applicationsOf = (account) =>
    onboarding
      .allApplications()
      .filter((application) => application.hr === key(account))
      .reverse()

  // When HR first talked to the applicant: the first START_COMMUNICATION log.
  function firstHandling(application) {
    const entry = application.logs.find((item) => item.actionType === 'START_COMMUNICATION')
    if (!entry) return null
    const at = onboarding.parseTime(entry.createTime)
    const from = onboarding.parseTime(application.submittedTime)
    return { time: entry.createTime, at, seconds: at !== null && from !== null ? Math.max(0, Math.round((at - from) / 1000)) : null }
  }

  function summary(account) {
    const mine = applicationsOf(account)
    const count = (status) => mine.filter((application) => application.status === status).length
    const since = now() - 30 * DAY_MS
    const samples = mine
      .map(firstHandling)
      .filter((item) => item && item.seconds !== null && item.at >= since)
      .map((item) => item.seconds)
    return {
      assignedCount: count('ASSIGNED'),
      communicatingCount: count('COMMUNICATING'),
      contractPendingCount: count('CONTRACT_PENDING'),
      reviewPendingCount: count('REVIEW_PENDING'),
      depositPendingCount: count('DEPOSIT_PENDING'),
      activeRelationCount: relationsOf(account).length,
      averageFirstHandlingSeconds30d: samples.length ? Math.round(samples.reduce((sum, value) => sum + value, 0) / samples.length) : null,
      firstHandlingSampleCount30d: samples.length,
    }
  }

  // One relation per provider the caller brought in: their latest finished application.
  function relationsOf(account) {
    const seen = new Set()
    return applicationsOf(account).filter((application) => {
      if (!RELATION_STATUSES.has(application.status) || seen.has(application.owner)) return false
      seen.add(application.owner)
      return true
    })
  }
  const relation = (account, id) => relationsOf(account).find((application) => application.id === String(id)) ?? null

  return {
    clear,
    isHr,
    profileOf,
    setWorkStatus,
    setMessage,
    applicationsOf,
    firstHandling,
    summary,
    relationsOf,
    relation,
  }
}
