// Companion or coaching, the proof kinds each uses, and the room left per kind. Counts are
// over the viewer's own proofs: on a split order every provider proves their own part.
// The limits are the server's to enforce; these checks shape the interface.

export const PROOF_LIMIT = 9

const COMPANION_KINDS = new Set(['COMPANION', 'PLAY', 'ACCOMPANY'])
const COACHING_KINDS = new Set(['COACHING', 'BOOST', 'TRAINING'])

export const ProofKind = Object.freeze({ LOGIN: 'LOGIN', FINISH: 'FINISH', START: 'START', END: 'END' })
export const START_KINDS = Object.freeze([ProofKind.LOGIN, ProofKind.START])
export const FINISH_KINDS = Object.freeze([ProofKind.FINISH, ProofKind.END])

const PROOF_LABELS = Object.freeze({ LOGIN: '开局截图', FINISH: '结单截图', START: '开黑截图', END: '结束截图' })
export const proofLabel = (kind) => PROOF_LABELS[kind] ?? '服务凭证'

// The order kind decides first; only an order without a known kind is read from its proofs.
export function isCompanionOrder(order) {
  const kind = order?.orderKind ?? ''
  if (COMPANION_KINDS.has(kind)) return true
  if (COACHING_KINDS.has(kind)) return false
  return (order?.proofs ?? []).some((proof) => proof.kind === ProofKind.START || proof.kind === ProofKind.END)
}

export const kindMark = (order) => (isCompanionOrder(order) ? '陪' : '练')

export function proofKindsOf(order) {
  return isCompanionOrder(order) ? { start: ProofKind.START, finish: ProofKind.END } : { start: ProofKind.LOGIN, finish: ProofKind.FINISH }
}

const ownProofs = (order) => (order?.proofs ?? []).filter((proof) => proof.mine)
const isStartKind = (kind) => START_KINDS.includes(kind)
const isFinishKind = (kind) => FINISH_KINDS.includes(kind)

// Own pictures of the group the kind belongs to (start or finish).
export function ownProofCount(order, kind) {
  const inGroup = isStartKind(kind) ? isStartKind : isFinishKind(kind) ? isFinishKind : (other) => other === kind
  return ownProofs(order).filter((proof) => inGroup(proof.kind)).length
}

export const hasStartProof = (order) => ownProofs(order).some((proof) => isStartKind(proof.kind))
export const hasFinishProof = (order) => ownProofs(order).some((proof) => isFinishKind(proof.kind))

// The start kind until a start proof is in, then the finish kind until one is in; then none.
export function missingProofKind(order) {
  const kinds = proofKindsOf(order)
  if (!hasStartProof(order)) return kinds.start
  if (!hasFinishProof(order)) return kinds.finish
  return null
}

// Kinds the viewer may still add on the detail view.
export function addableProofKinds(order) {
  const kinds = proofKindsOf(order)
  const status = order?.status
  const result = []
  if ((status === 'ACCEPTED' || status === 'IN_SERVICE') && !hasFinishProof(order) && ownProofCount(order, kinds.start) < PROOF_LIMIT) {
    result.push(kinds.start)
  }
  if (status === 'IN_SERVICE' && hasStartProof(order) && ownProofCount(order, kinds.finish) < PROOF_LIMIT) result.push(kinds.finish)
  return result
}

// Whether `picked` more pictures of `kind` fit: { ok, room, message }.
export function proofRoom(order, kind, picked) {
  const room = Math.max(0, PROOF_LIMIT - ownProofCount(order, kind))
  if (picked <= room) return { ok: true, room, message: '' }
  const label = proofLabel(kind)
  const message = room === 0 ? `${label}已传满 ${PROOF_LIMIT} 张` : `${label}最多 ${PROOF_LIMIT} 张，还能再传 ${room} 张`
  return { ok: false, room, message }
}
