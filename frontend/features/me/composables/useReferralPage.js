// The referral page: the overview and the first invitee page loaded together (only the
// newest load applies; shown data kept when a later one fails), the invite link's QR
// code, further invitee pages near the list's end, and the copies.
import QRCode from 'qrcode'
import { ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { INVITEE_NEAR_END_PX, INVITEE_PAGE_SIZE, initialOf } from '../referral.js'

export const QR_OPTIONS = Object.freeze({ width: 336, margin: 0, errorCorrectionLevel: 'M', color: { dark: '#18182A', light: '#FFFFFF' } })
export const ReferralTexts = Object.freeze({
  loadFailed: '加载失败',
  unstable: '网络不稳定或服务暂时不可用',
  codeCopied: '邀请码已复制',
  linkCopied: '推广链接已复制',
  copyFailed: '复制失败，请稍后重试',
})

/**
 * repository: meRepository (loadOverview, loadInvitees, levelRanges); notify: toast;
 * copyText(text); drawQr(link, options) resolves to a data URL.
 */
export function useReferralPage({ repository, notify, copyText, drawQr = (link, options) => QRCode.toDataURL(link, options) }) {
  const overview = shallowRef(null)
  const loading = ref(false)
  const error = ref('')
  const qr = ref('')
  const ranges = shallowRef([])
  const invitees = usePagedList({
    loadPage: (pageNum, pageSize) => repository.loadInvitees(pageNum, pageSize),
    pageSize: INVITEE_PAGE_SIZE,
    rowKey: (row) => row.username || `${row.nickname}:${row.registerTime}`,
    nearEndPx: INVITEE_NEAR_END_PX,
    // The invitee list may answer short pages: more come while rows are missing.
    shortPageEnds: false,
  })
  let generation = 0

  async function drawCode(link) {
    if (!link) {
      qr.value = ''
      return
    }
    try {
      qr.value = await drawQr(link, QR_OPTIONS)
    } catch {
      qr.value = ''
    }
  }

  async function load() {
    const mine = ++generation
    loading.value = true
    const [answer] = await Promise.allSettled([repository.loadOverview(), invitees.reload(), repository.levelRanges().then((list) => (ranges.value = list))])
    if (mine !== generation) return
    loading.value = false
    if (answer.status === 'fulfilled') {
      overview.value = answer.value
      error.value = ''
      await drawCode(answer.value.inviteLink)
    } else if (overview.value) {
      notify.error(errorMessage(answer.reason, ReferralTexts.unstable))
    } else {
      error.value = errorMessage(answer.reason, ReferralTexts.unstable)
    }
  }

  async function copy(text, done) {
    try {
      await copyText(text)
      notify.success(done)
    } catch {
      notify.error(ReferralTexts.copyFailed)
    }
  }

  const retryInvitees = () => invitees.loadMore().catch(() => {})
  const reloadInvitees = () => invitees.reload().catch(() => {})

  return {
    overview,
    loading,
    error,
    qr,
    ranges,
    invitees,
    load,
    retryInvitees,
    reloadInvitees,
    copyCode: () => copy(overview.value?.inviteCode ?? '', ReferralTexts.codeCopied),
    copyLink: () => copy(overview.value?.inviteLink ?? '', ReferralTexts.linkCopied),
    initialOf,
  }
}
