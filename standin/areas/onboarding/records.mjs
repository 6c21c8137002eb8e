// The onboarding records every section shares: the maps of applications, contracts,
// deposit orders, entitlement overrides and answered requests; a contract's shape and its
// deposit sums and ledger; and the lookups and helpers all sections use.
import { ContractStatus, STALE } from './rules.mjs'
import { serverTimeText } from '../../wire.mjs'
import { refuse } from '../../envelope.mjs'

export function createOnboardingRecords(deps) {
  const { now, accounts } = deps
  const applications = new Map() // id -> application
  const contracts = new Map() // id -> contract
  const depositOrders = new Map() // order number -> order
  const entitlements = new Map() // account id -> the operator's entitlement overrides
  const answers = new Map() // account id + kind + request id -> { fingerprint, answer }
  let sequence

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

  // ---- contracts ----
  const scopeOf = (intent) => ({
    gameId: intent.gameId,
    serviceType: intent.serviceType,
    zoneIds: [...intent.zoneIds],
    status: 'PENDING',
    requiredCents: book.perDirectionCents,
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
  const renewalOf = (contract) => (contract.renewalContractId ? contracts.get(contract.renewalContractId) : null)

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
  const refundOpen = (contract) => contract.refund?.status === 'PENDING' || contract.refund?.status === 'PROCESSING'

  // Server times ("YYYY-MM-DD HH:mm:ss", UTC+08:00) back to instants.
  function parseTime(text) {
    const match = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$/.exec(String(text ?? ''))
    return match ? Date.UTC(+match[1], +match[2] - 1, +match[3], +match[4], +match[5], +match[6]) - 8 * 3600 * 1000 : null
  }

  const book = {
    ...deps,
    applications,
    contracts,
    depositOrders,
    entitlements,
    answers,
    perDirectionCents: 50_000,
    reset() {
      for (const map of [applications, contracts, depositOrders, entitlements, answers]) map.clear()
      book.perDirectionCents = 50_000
      sequence = 0
    },
    key,
    accountOf,
    stamp,
    nextId,
    checkVersion,
    touch,
    scopeOf,
    newContract,
    application: (id) => applications.get(String(id)) ?? null,
    allApplications: () => [...applications.values()],
    contract: (id) => contracts.get(String(id)) ?? null,
    contractOfApplication,
    contractByNo,
    contractsOf,
    renewalOf,
    gapOf,
    dueOf,
    heldOf,
    ledgerEntry,
    refundOpen,
    parseTime,
  }
  return book
}
