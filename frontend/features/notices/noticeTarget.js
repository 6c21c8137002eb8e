// Where a business notice leads: marked read first (quietly), then its group chat, the
// provider desk, a detail sheet, a workbench or an explanation, by its role and target.
import {
  OPEN_DETAIL_SHEET_EVENT,
  OPEN_HR_WORKBENCH_EVENT,
  OPEN_MY_ORDERS_EVENT,
  OPEN_PROVIDER_DESK_EVENT,
  OPEN_PROVIDER_ONBOARDING_EVENT,
  OPEN_WORKBENCH_ORDER_EVENT,
} from '../../app/events.js'
import { errorMessage, text } from '../../api/envelope.js'

const APPROVED = new Set(['APPROVED', 'PARTIALLY_APPROVED'])
const APPLICATION_APPROVED = new Set(['APPLICATION_APPROVED', 'APPLICATION_PARTIALLY_APPROVED'])
const ORDER_TARGETS = new Set(['ORDER_DETAIL', 'DISPUTE_DETAIL', 'STAFF_ORDER_DETAIL', 'PROVIDER_ORDER_DETAIL'])
export const NO_TARGET_TEXT = '请前往对应业务页面查看'
export const NO_BAN_DETAIL_TEXT = '该处理无更多明细'
export const HR_APPLICATION_FAILED = '申请详情加载失败'
export const BAN_DETAIL_FAILED = '处理明细加载失败'

/**
 * deps: markRead(id), bump() (the store's revision), raise(event, detail), openGroup(chat
 * group id), info(text), failure(text), showBan(detail), banFromExtra(extra) (null when it
 * gives none), banFromBlackroom(record), blackroomDetail(id), providerApplication()
 * ({ status } of the user's own application), hrApplication(id) ({ status }).
 */
export function createNoticeTargetOpener(deps) {
  const desk = (detail) => deps.raise(OPEN_PROVIDER_DESK_EVENT, detail)
  const sheet = (detail) => deps.raise(OPEN_DETAIL_SHEET_EVENT, detail)
  const hr = (detail) => deps.raise(OPEN_HR_WORKBENCH_EVENT, detail)
  const onboarding = () => deps.raise(OPEN_PROVIDER_ONBOARDING_EVENT, {})

  async function applicantProgress() {
    try {
      const application = await deps.providerApplication()
      if (APPROVED.has(text(application?.status).toUpperCase())) return desk({ section: 'center', identityPending: true })
    } catch {
      // the onboarding page shows the application as it is
    }
    onboarding()
  }

  async function hrApplication(id) {
    try {
      const application = await deps.hrApplication(id)
      hr(APPROVED.has(text(application?.status).toUpperCase()) ? { view: 'relations' } : { view: 'application', id })
    } catch (error) {
      deps.failure(errorMessage(error, HR_APPLICATION_FAILED))
    }
  }

  async function banDetail(notice, id) {
    const fromExtra = deps.banFromExtra(notice.targetExtra)
    if (fromExtra) return deps.showBan(fromExtra)
    if (!id) return deps.info(notice.content || NO_BAN_DETAIL_TEXT)
    try {
      deps.showBan(deps.banFromBlackroom(await deps.blackroomDetail(id)))
    } catch (error) {
      deps.failure(errorMessage(error, BAN_DETAIL_FAILED))
    }
  }

  function byTarget(notice) {
    const id = notice.targetId
    const applicant = notice.receiverRole === 'APPLICANT'
    const type = notice.targetType
    if (ORDER_TARGETS.has(type)) {
      if (!id) return
      if (type === 'STAFF_ORDER_DETAIL' || notice.receiverRole === 'ORDER_SERVICE') return deps.raise(OPEN_WORKBENCH_ORDER_EVENT, { orderId: id })
      return sheet({ kind: 'order', orderId: id })
    }
    switch (type) {
      case 'REPORT_DETAIL':
        return id && sheet({ kind: 'report', reportId: id })
      case 'ORDER_LIST':
        return deps.raise(OPEN_MY_ORDERS_EVENT, {})
      case 'PROVIDER_ORDER_LIST':
        return desk({ section: 'orders' })
      case 'PROVIDER_ORDER_HALL':
        return desk({ section: 'hall' })
      case 'PROVIDER_CENTER':
        return desk({ section: 'center' })
      case 'MEMBER_CENTER':
        return desk({ section: 'contract', contractView: 'member' })
      case 'ONBOARDING_PROGRESS':
      case 'ONBOARDING_CONTRACT':
        return applicant ? applicantProgress() : onboarding()
      case 'CONTRACT_DEPOSIT': {
        if (applicant) return onboarding()
        const contractNo = text(notice.targetExtra?.contractNo)
        return desk({ section: 'contract', ...(contractNo ? { contractNo } : {}) })
      }
      case 'QUOTE_DETAIL':
        return id && sheet({ kind: 'quote', quoteId: id })
      case 'HR_APPLICATION_DETAIL':
      case 'HR_CONTRACT':
        return id && hrApplication(id)
      case 'HR_RELATION_DETAIL':
        return hr(id ? { view: 'relation', id } : { view: 'relations' })
      case 'HR_DASHBOARD':
        return hr({ view: 'dashboard' })
      case 'BLACKROOM':
      case 'BAN_DETAIL':
        return banDetail(notice, id)
      default:
        return deps.info(NO_TARGET_TEXT)
    }
  }

  // Resolves once the target opened (or failed to); the read mark runs on its own.
  return async function openNoticeTarget(notice) {
    if (!notice.read && notice.id) {
      deps.markRead(notice.id).then(
        () => deps.bump(),
        () => {},
      )
    }
    const group = text(notice.targetExtra?.groupChatId)
    if (notice.receiverRole === 'ORDER_SERVICE' && group) return deps.openGroup(group)
    if (notice.receiverRole === 'APPLICANT' && APPLICATION_APPROVED.has(notice.bizType)) {
      return desk({ section: 'center', identityPending: true })
    }
    await byTarget(notice)
  }
}

// The reads two targets need from areas that own them (the user's own provider
// application, an HR application); until an area provides its reader, the table's
// fallback for a failed read applies.
const missing = () => Promise.reject(new Error(''))
export const noticeTargetReaders = { providerApplication: missing, hrApplication: missing }
export function provideNoticeTargetReaders(readers = {}) {
  if (typeof readers.providerApplication === 'function') noticeTargetReaders.providerApplication = readers.providerApplication
  if (typeof readers.hrApplication === 'function') noticeTargetReaders.hrApplication = readers.hrApplication
}
