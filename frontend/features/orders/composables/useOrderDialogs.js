/*
 * The review, dispute and proof dialogs an order action opens, one at a time, for every
 * place that runs order actions (the detail sheet, the provider's list, the hall): each
 * opener resolves true when the dialog changed the order. OrderActionHost draws them.
 */
import { shallowRef } from 'vue'
import { serviceOrderRepository } from '../serviceOrderRepository.js'

export const DIALOG_OPENERS = Object.freeze(['review', 'dispute', 'proof'])

// A runner without one of the openers would let an action end in nothing: refuse it early.
export function assertDialogOpeners(dialogs) {
  const missing = DIALOG_OPENERS.filter((name) => typeof dialogs?.[name] !== 'function')
  if (missing.length) throw new Error(`order dialogs lack ${missing.join(', ')}`)
  return dialogs
}

export function useOrderDialogs({ repository = serviceOrderRepository } = {}) {
  // { kind: 'review' | 'dispute' | 'proof', order, proofKind, resolve } while one shows.
  const current = shallowRef(null)

  function open(kind, order, proofKind = '') {
    current.value?.resolve(false)
    return new Promise((resolve) => (current.value = { kind, order, proofKind, resolve }))
  }
  function close(changed) {
    const shown = current.value
    current.value = null
    shown?.resolve(changed)
  }

  // The dialogs' calls: each answers the order the service returned (or nothing).
  const order = () => current.value.order
  const submitReview = (rating, reviewText) => repository.action(order().id, { action: 'REVIEW', version: order().version, rating, reviewText })
  const openDispute = (body) => repository.openDispute(order().id, body)
  const uploadProof = (ossIds) => repository.uploadProof(order().id, { proofKind: current.value.proofKind, ossIds, version: order().version })

  return {
    current,
    close,
    review: (target) => open('review', target),
    dispute: (target) => open('dispute', target),
    proof: (target, kind) => open('proof', target, kind),
    submitReview,
    openDispute,
    uploadProof,
  }
}
