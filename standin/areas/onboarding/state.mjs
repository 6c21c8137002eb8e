// Provider onboarding on the server side: each account's applications (intents, HR advisor,
// logs), the service contracts and renewals with both parties' copies, the deposit per
// direction in whole cents with its ledger and refund, deposit payment orders, and each
// account's entitlement. The platform and HR steps are functions the admin API (and later
// HR's routes) call; every write checks the version its caller last saw.
//
// The store is assembled from its sections: each sees the shared records and the sections
// before it.
import { centsText } from '../../wire.mjs'
import { createOnboardingRecords } from './records.mjs'
import { onboardingApplications } from './applications.mjs'
import { onboardingRenewals } from './renewal.mjs'
import { onboardingContracts } from './contracts.mjs'
import { onboardingDeposits } from './deposit.mjs'

const SECTIONS = [onboardingApplications, onboardingRenewals, onboardingContracts, onboardingDeposits]

export function createOnboardingStore({ now, accounts, wallet, providers, workspace, membership = null }) {
  const book = createOnboardingRecords({ now, accounts, wallet, providers, workspace, membership })
  for (const section of SECTIONS) Object.assign(book, section(book))
  book.reset()

  return {
    clear: book.reset,
    sweep: book.sweep,
    entitlementOf: book.entitlementOf,
    entitlementOverrides: book.entitlementOverrides,
    setEntitlement: book.setEntitlement,
    servedScopes: book.servedScopes,
    setPerDirectionCents: (cents) => (book.perDirectionCents = cents),
    applicationsOf: book.applicationsOf,
    currentApplication: book.currentApplication,
    application: book.application,
    allApplications: book.allApplications,
    apply: book.apply,
    cancel: book.cancel,
    assign: book.assign,
    hrAction: book.hrAction,
    createContract: book.createContract,
    staffCopies: book.staffCopies,
    applicantCopies: book.applicantCopies,
    verify: book.verify,
    decideIntent: book.decideIntent,
    contract: book.contract,
    contractByNo: book.contractByNo,
    contractsOf: book.contractsOf,
    contractOfApplication: book.contractOfApplication,
    dueOf: book.dueOf,
    heldOf: book.heldOf,
    gapOf: book.gapOf,
    refundableOf: book.refundableOf,
    refundBlock: book.refundBlock,
    addDepositOrder: book.addDepositOrder,
    depositOrder: book.depositOrder,
    depositOrders: book.depositOrders,
    settleOrder: book.settleOrder,
    closeOrder: book.closeOrder,
    deduct: book.deduct,
    applyRefund: book.applyRefund,
    decideRefund: book.decideRefund,
    requestRenewal: book.requestRenewal,
    renewalOf: book.renewalOf,
    canRenew: book.canRenew,
    pendingRenewal: book.pendingRenewal,
    withdrawRenewal: book.withdrawRenewal,
    terminate: book.terminate,
    parseTime: book.parseTime,
    centsText,
  }
}
