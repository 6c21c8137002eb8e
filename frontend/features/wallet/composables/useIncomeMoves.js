/*
 * The income account's two money moves. A withdrawal: the amount checked (a valid amount,
 * at most what can be withdrawn, within the limits, the tax notice confirmed) before the
 * preview is asked for, then applied with the fund password. A transfer into the
 * consumption account: checked, then moved with the fund password. Each move carries one
 * request id per amount (and card), kept by the window's money moves while its outcome is
 * unknown: a dialog opened again offers that attempt, and sending it again only confirms it.
 */
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { useAmountInput } from '../../../shared/composables/useAmountInput.js'
import { formatIncomeCents } from '../../../shared/format/money.js'
import { currentUser } from '../../../session/currentUser.js'
import { UNKNOWN_OUTCOME_TEXT, moneyMoves, newRequestId } from '../../../session/requestIds.js'
import { transferableCents } from '../walletRepository.js'

export { UNKNOWN_OUTCOME_TEXT }

// The signed-in account's withdrawals and transfers, kept past the dialogs.
export const withdrawMoves = () => moneyMoves('withdraw', { account: currentUser.activeUserId(), makeId: () => newRequestId('wd') })
export const transferMoves = () => moneyMoves('transfer', { account: currentUser.activeUserId(), makeId: () => newRequestId('tr') })

export function withdrawLimitText(rules) {
  return `单笔 ${formatIncomeCents(rules.withdrawMinCents)}–${formatIncomeCents(rules.withdrawMaxCents)}，日限 ${formatIncomeCents(rules.withdrawDailyMaxCents)}`
}

export function validateWithdraw(cents, { withdrawableCents, rules, noticeNeeded, noticeChecked }) {
  if (cents === null || cents <= 0) return '请输入有效提现金额'
  if (cents > withdrawableCents) return '收益账户余额不足'
  if (cents < rules.withdrawMinCents || (rules.withdrawMaxCents > 0 && cents > rules.withdrawMaxCents)) return withdrawLimitText(rules)
  if (noticeNeeded && !noticeChecked) return '请先阅读并勾选确认税费说明'
  return ''
}

const failureText = (failure, fallback) => (failure?.outcomeUnknown ? UNKNOWN_OUTCOME_TEXT : errorMessage(failure, fallback))

const withdrawKey = (amountCents, payoutAccountId) => JSON.stringify([amountCents, payoutAccountId])

/**
 * moves: the request id keeper of withdrawals (the account's, kept past the dialog);
 * unsettled(): an outcome came back unknown (the screen reloads what it shows).
 */
export function useWithdraw({ repository, summary, rules, account, notify, moves = withdrawMoves(), unsettled = () => {} }) {
  const amount = useAmountInput()
  const noticeChecked = ref(false)
  const preview = shallowRef(null)
  const error = ref('')
  const busy = ref(false)
  const noticeNeeded = () => summary().taxNoticeText !== '' && !summary().taxNoticeAccepted

  // An earlier withdrawal to this card whose outcome is unknown comes back at its preview.
  const resumed = moves.pendingAll().findLast((entry) => entry.details?.payoutAccountId === account().id)
  if (resumed) {
    amount.setCents(resumed.details.amountCents)
    noticeChecked.value = resumed.details.noticeChecked === true
    preview.value = resumed.details.preview
    error.value = UNKNOWN_OUTCOME_TEXT
  }

  function withdrawAll() {
    amount.setCents(summary().withdrawableCents)
  }

  async function runPreview() {
    if (busy.value) return false
    error.value = validateWithdraw(amount.cents.value, {
      withdrawableCents: summary().withdrawableCents,
      rules: rules(),
      noticeNeeded: noticeNeeded(),
      noticeChecked: noticeChecked.value,
    })
    if (error.value) return false
    busy.value = true
    try {
      preview.value = await repository.previewWithdraw(amount.cents.value)
      return true
    } catch (failure) {
      error.value = errorMessage(failure, '提现试算失败')
      return false
    } finally {
      busy.value = false
    }
  }

  function backToEdit() {
    preview.value = null
    error.value = ''
  }

  // Resolves true once applied.
  async function apply(fundPassword) {
    if (busy.value || !preview.value) return false
    busy.value = true
    error.value = ''
    const amountCents = preview.value.amountCents || amount.cents.value
    const payoutAccountId = account().id
    const details = { amountCents, payoutAccountId, preview: preview.value, noticeChecked: noticeChecked.value }
    try {
      await moves.run(
        withdrawKey(amountCents, payoutAccountId),
        (requestId) =>
          repository.applyWithdraw({ amountCents, payoutAccountId, fundPassword, taxNoticeAccepted: noticeNeeded() && noticeChecked.value, requestId }),
        { details },
      )
      notify.success('提现申请已提交')
      return true
    } catch (failure) {
      error.value = failureText(failure, '提交提现失败')
      if (failure?.outcomeUnknown) unsettled()
      return false
    } finally {
      busy.value = false
    }
  }

  return { amount, noticeChecked, preview, error, busy, noticeNeeded, withdrawAll, runPreview, backToEdit, apply }
}

// moves and unsettled as for a withdrawal.
export function useTransfer({ repository, summary, notify, moves = transferMoves(), unsettled = () => {} }) {
  const amount = useAmountInput()
  const error = ref('')
  const busy = ref(false)
  const keyOf = (cents) => String(cents)

  // An earlier transfer whose outcome is unknown comes back with its amount.
  const resumed = moves.pendingAll().at(-1)
  if (resumed) {
    amount.setCents(resumed.details.amountCents)
    error.value = UNKNOWN_OUTCOME_TEXT
  }

  const transferAll = () => amount.setCents(transferableCents(summary()))

  // The checks before the fund password is asked for. The amount of a transfer whose
  // outcome is unknown may be gone from the account already: the server decides.
  function check() {
    const cents = amount.cents.value
    if (cents === null || cents <= 0) error.value = '请输入有效的转入金额'
    else if (cents > transferableCents(summary()) && !moves.pending(keyOf(cents))) error.value = '收益账户余额不足'
    else error.value = ''
    return error.value === ''
  }

  async function transfer(fundPassword) {
    if (busy.value || !check()) return false
    busy.value = true
    const amountCents = amount.cents.value
    try {
      await moves.run(keyOf(amountCents), (requestId) => repository.transferIncomeToConsumption({ amountCents, requestId, fundPassword }), {
        details: { amountCents },
      })
      notify.success('已转入消费账户')
      return true
    } catch (failure) {
      error.value = failureText(failure, '转入消费账户失败')
      if (failure?.outcomeUnknown) unsettled()
      return false
    } finally {
      busy.value = false
    }
  }

  return { amount, error, busy, transferAll, check, transfer, onInput: amount.onInput }
}
