/*
 * The wallet page's state: the status and, when the wallet is usable, the income summary
 * (a failure there leaves the empty summary); only the newest load applies. A change of
 * the wallet or verification state refreshes and announces the cached user; the page
 * reloads quietly when the document becomes visible. An initial action runs once per
 * request, when the wallet is usable.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { EMPTY_INCOME_SUMMARY, walletUsable } from '../walletRepository.js'

export const WITHDRAW_REFUSED_TEXT = '提现仅限大神与订单客服的收益账户'

export function useWalletView({ repository, refreshUser, notify }) {
  const status = shallowRef(null)
  const income = shallowRef(EMPTY_INCOME_SUMMARY)
  const loading = ref(false)
  const error = ref('')
  let generation = 0
  const handledActions = new Set()

  const usable = computed(() => walletUsable(status.value))

  const phase = computed(() => {
    const current = status.value
    if (!current) return error.value ? 'failed' : 'loading'
    if (!current.enabled) return 'disabled'
    if (current.state === 'frozen') return 'frozen'
    if (current.state === 'reviewing') return 'reviewing'
    return walletUsable(current) ? 'active' : 'setup'
  })

  async function load({ quiet = false } = {}) {
    const mine = ++generation
    if (!quiet) loading.value = true
    try {
      const next = await repository.status()
      let summary = EMPTY_INCOME_SUMMARY
      if (walletUsable(next)) summary = await repository.loadIncomeSummary().catch(() => EMPTY_INCOME_SUMMARY)
      if (mine !== generation) return false
      const before = status.value
      status.value = next
      income.value = summary
      error.value = ''
      if (before && (before.state !== next.state || before.kycState !== next.kycState || before.fundPasswordSet !== next.fundPasswordSet)) {
        void refreshUser()
      }
      return true
    } catch (failure) {
      if (mine !== generation) return false
      if (!quiet || !status.value) {
        status.value = null
        error.value = errorMessage(failure, '服务暂时不可用，请稍后重试')
      }
      return false
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  // What an initial action asks for, once per request: 'recharge', 'withdraw' or nothing.
  function takeInitialAction(request) {
    const name = typeof request === 'string' ? request : request?.action
    if (!name || !usable.value) return null
    const key = `${name}:${typeof request === 'object' ? (request.key ?? '') : ''}`
    if (handledActions.has(key)) return null
    handledActions.add(key)
    if (name === 'withdraw' && !income.value.visible) {
      notify.warning(WITHDRAW_REFUSED_TEXT)
      return null
    }
    return name === 'recharge' || name === 'withdraw' ? name : null
  }

  async function open() {
    await repository.open()
    notify.success('钱包已开通，请继续完成安全设置')
    await load({ quiet: true })
  }

  return { status, income, loading, error, usable, phase, load, takeInitialAction, open }
}
