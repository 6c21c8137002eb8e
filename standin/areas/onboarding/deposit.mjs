// The deposit: payment orders settled into the directions' gaps (the excess goes back),
// penalties and deductions, and the refund of what an ended contract still holds.
import { ApplicationStatus, ContractStatus, ENDED, OPEN_RENEWAL, RENEWAL_CARRIES_DEPOSIT } from './rules.mjs'
import { randomBytes } from 'node:crypto'
import { refuse } from '../../envelope.mjs'

export function onboardingDeposits(book) {
  const { now, wallet, applications, depositOrders, answers, key, accountOf, nextId, touch, contractByNo } = book
  const { gapOf, dueOf, heldOf, ledgerEntry, refundOpen, renewalOf, approveContract, finishApplication } = book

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

  return {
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
  }
}
