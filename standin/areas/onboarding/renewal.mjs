// Renewal: a contract's successor, asked for by its provider and reviewed like any
// contract, which takes over the deposit its predecessor holds and comes into force on
// its start time.
import { APPLICANT_EDITABLE, ContractStatus, DAY_MS, OPEN_RENEWAL } from './rules.mjs'
import { serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'

export function onboardingRenewals(book) {
  const { now, contracts, answers, key, checkVersion, touch, scopeOf, newContract, contractByNo, contractsOf, renewalOf } = book
  const { ledgerEntry, refundOpen, parseTime } = book

  // A renewal is due at the rate of its review and takes over what its predecessor holds
  // for the same directions.
  function carryDeposit(renewal) {
    for (const scope of renewal.scopes) scope.requiredCents = book.perDirectionCents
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

  return { carryDeposit, requestRenewal, canRenew, pendingRenewal, withdrawRenewal, activateRenewals }
}
