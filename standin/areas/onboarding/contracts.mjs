// Contracts: HR's initial contract for an application, both parties' copies, the
// platform's review (which asks for the deposit still due), and the clock that closes
// overdue signings and expires contracts past their end.
import { APPLICANT_EDITABLE, ApplicationStatus, ContractStatus, DAY_MS, DEPOSIT_PAY_DAYS } from './rules.mjs'
import { refuse } from '../../envelope.mjs'

export function onboardingContracts(book) {
  const { now, applications, contracts, key, stamp, checkVersion, touch, scopeOf, newContract, dueOf, parseTime } = book
  const { move, hrOwns, finishApplication, carryDeposit, activateRenewals } = book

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

  function approveContract(contract) {
    contract.payDeadline = null
    for (const scope of contract.scopes) scope.status = 'APPROVED'
    contract.status = contract.contractType === 'RENEWAL' ? ContractStatus.approved : ContractStatus.active
    if (contract.contractType === 'RENEWAL') activateRenewals()
  }

  // ---- the clock ----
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

  return { createContract, staffCopies, applicantCopies, verify, approveContract, sweep, terminate }
}
