/*
 * Scan sign-in: a session drawn as a QR code and polled every 2 s until the phone
 * confirms, cancels, or the code expires. Answers of a session that was replaced or
 * left are dropped; a confirmation is exchanged for tokens once.
 */
import { computed, onBeforeUnmount, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { toast } from '../../../app/ui/toast.js'

export const SCAN_POLL_MS = 2000
export const SCAN_CLIENT_TYPE = 'desktop'
export const SCAN_CLIENT_NAME = '奎洛桌面端'

const STOPPING_STATUSES = new Set(['cancelled', 'expired', 'consumed'])

// deps.auth: createScanLoginSession, getScanLoginStatus; deps.renderQrCode(text) -> image
// address. isActive(): whether the view
// is in scan mode. onConfirmed(sid, secret): exchanges and completes the sign-in.
export function useScanLogin({ deps, isActive, onConfirmed }) {
  const session = ref(null)
  const status = ref('')
  const qrImage = ref('')
  const busy = ref(false)
  const error = ref('')
  let timer = null
  let generation = 0
  let exchanging = false
  // The session whose confirmation was taken: later answers of the same session
  // must not exchange it again.
  let confirmedGeneration = -1

  function stopPolling() {
    if (timer !== null) clearInterval(timer)
    timer = null
  }

  function clear() {
    generation += 1
    stopPolling()
    session.value = null
    status.value = ''
    qrImage.value = ''
    error.value = ''
    busy.value = exchanging
  }

  async function start() {
    if (busy.value) return
    clear()
    const current = generation
    busy.value = true
    try {
      const created = await deps.auth.createScanLoginSession(SCAN_CLIENT_TYPE, SCAN_CLIENT_NAME)
      if (current !== generation || !isActive()) return
      session.value = created
      status.value = 'created'
      qrImage.value = await deps.renderQrCode(String(created?.qrUrl ?? ''))
      if (current !== generation) return
      timer = setInterval(() => poll(current), SCAN_POLL_MS)
    } catch (failure) {
      if (current === generation) error.value = errorMessage(failure, '扫码登录初始化失败')
    } finally {
      if (current === generation) busy.value = false
    }
  }

  // Polls overlap when the server is slow; each one acts only for its own session,
  // and only until that session's confirmation was taken.
  const isCurrent = (current) => current === generation && confirmedGeneration !== current

  async function poll(current) {
    if (!isCurrent(current)) return
    if (!isActive()) return stopPolling()
    const { sid, secret } = session.value ?? {}
    let answer
    try {
      answer = await deps.auth.getScanLoginStatus(sid, secret)
    } catch (failure) {
      if (!isCurrent(current)) return
      error.value = errorMessage(failure, '扫码状态获取失败')
      return stopPolling()
    }
    if (!isCurrent(current)) return
    status.value = String(answer?.status ?? '')
    if (STOPPING_STATUSES.has(status.value)) return stopPolling()
    if (status.value !== 'confirmed') return
    confirmedGeneration = current
    stopPolling()
    exchanging = true
    busy.value = true
    try {
      await onConfirmed(sid, secret)
    } catch (failure) {
      const message = errorMessage(failure, '扫码状态获取失败')
      // A sign-in that failed after the user moved on still has to be told.
      if (current === generation) error.value = message
      else toast.error(message)
    } finally {
      exchanging = false
      if (current === generation) busy.value = false
    }
  }

  // The session can no longer sign anyone in: the code wants refreshing.
  const needsRefresh = computed(() => {
    if (busy.value) return false
    if (status.value === 'expired' || status.value === 'cancelled') return true
    return error.value !== '' && (qrImage.value === '' || status.value === 'confirmed')
  })

  onBeforeUnmount(clear)

  return { session, status, qrImage, busy, error, needsRefresh, start, clear, stopPolling }
}
