// The premium id page: the youth check, the configuration and the user's current number,
// the store (level, keyword, pages), the purchase history, the preview and the purchase.
// A purchase keeps its request id until the server answers, past this page too, so a
// retry after a lost answer is the same purchase and is charged once; its outcome is said
// as unknown, and the reload that follows finds it made when the number has changed.
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { currentUser } from '../../../session/currentUser.js'
import { UNKNOWN_OUTCOME_TEXT, moneyMoves, newRequestId } from '../../../session/requestIds.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { formatCents } from '../../../shared/format/money.js'
import { STORE_PAGE_SIZE } from '../meRepository.js'
import { PREMIUM_LEVELS, premiumOwnerFrom, purchaseGate } from '../premiumIds.js'

export const SEARCH_DELAY_MS = 350
export const PremiumTab = Object.freeze({ store: 'store', history: 'history' })

export const PremiumTexts = Object.freeze({
  loadFailed: '靓号加载失败',
  noWallet: '请先开通钱包并设置资金密码',
  lowBalance: '金豆余额不足，请先充值',
  bought: (number) => `已更换为 ${number}`,
  failed: '购买靓号失败',
})

export const beansText = (cents) => (cents === null || cents === undefined ? '--' : `${formatCents(cents)} 金豆`)

// The account's premium id purchases, per pool entry.
export const premiumPurchases = () => moneyMoves('premiumId', { account: currentUser.activeUserId(), makeId: () => newRequestId('pi') })

/**
 * repository: meRepository; user: { refresh(): Promise<record>, cached(): record|null,
 * syncBalance() }; notify: toast; emit: the page's ("purchased" with { number, oldNumber,
 * level }, "open-wallet"); purchases: the request id keeper kept past the page.
 */
export function usePremiumIds({ repository, user, notify, emit, schedule = setTimeout, cancel = clearTimeout, purchases = premiumPurchases() }) {
  const restricted = ref(false)
  const checking = ref(true)
  const loading = ref(false)
  const loadError = ref('')
  const config = shallowRef(null)
  const record = shallowRef(user.cached())
  const tab = ref(PremiumTab.store)
  const level = ref('')
  const keyword = ref('')
  const history = shallowRef([])
  const historyLoaded = ref(false)
  const historyLoading = ref(false)
  const historyError = ref('')
  const previewing = shallowRef(null)
  const prompting = shallowRef(null)
  const buying = ref(false)
  let searchTimer = null

  const owner = computed(() => premiumOwnerFrom(record.value))
  const purchaseEnabled = computed(() => config.value?.purchaseEnabled === true)
  const store = usePagedList({
    loadPage: (pageNum) => repository.premiumStore({ pageNum, level: level.value, keyword: keyword.value.trim() }),
    pageSize: STORE_PAGE_SIZE,
    rowKey: (row) => row.poolId,
  })
  const gate = computed(() => (previewing.value ? purchaseGate(owner.value, previewing.value) : null))

  async function reloadStore() {
    try {
      await store.reload()
    } catch {
      // shown through store.error
    }
  }

  // quiet: a reload after a purchase, which keeps the page as it is on failure.
  async function load({ quiet = false } = {}) {
    checking.value = !quiet
    restricted.value = await repository.minorRestricted()
    checking.value = false
    if (restricted.value) return
    loading.value = !quiet
    loadError.value = ''
    const [configured, fresh] = await Promise.allSettled([repository.premiumConfig(), user.refresh()])
    loading.value = false
    if (fresh.status === 'fulfilled' && fresh.value) {
      record.value = fresh.value
      settleByNumber()
    }
    if (configured.status === 'fulfilled') config.value = configured.value
    const failure = [configured, fresh].find((result) => result.status === 'rejected')
    if (failure && !config.value) loadError.value = errorMessage(failure.reason, PremiumTexts.loadFailed)
    else if (failure && !quiet) notify.error(errorMessage(failure.reason, PremiumTexts.loadFailed))
    if (purchaseEnabled.value) await reloadStore()
    if (historyLoaded.value) await loadHistory()
  }

  async function loadHistory() {
    historyLoading.value = true
    historyError.value = ''
    try {
      history.value = (await repository.premiumPurchases()).rows
      historyLoaded.value = true
    } catch (error) {
      historyError.value = errorMessage(error, '获取靓号购买记录失败')
    } finally {
      historyLoading.value = false
    }
  }

  function selectTab(next) {
    tab.value = next
    if (next === PremiumTab.history && !historyLoaded.value && !historyLoading.value) void loadHistory()
  }

  function selectLevel(value) {
    if (level.value === value) return
    level.value = value
    void reloadStore()
  }

  function clearSearchTimer() {
    if (searchTimer !== null) cancel(searchTimer)
    searchTimer = null
  }

  function typeKeyword(value) {
    keyword.value = String(value ?? '')
    clearSearchTimer()
    searchTimer = schedule(() => {
      searchTimer = null
      void reloadStore()
    }, SEARCH_DELAY_MS)
  }

  function searchNow() {
    clearSearchTimer()
    void reloadStore()
  }

  function clearSearch() {
    keyword.value = ''
    searchNow()
  }

  const preview = (entry) => (previewing.value = entry)
  const closePreview = () => (previewing.value = null)

  function openWallet(action = null) {
    previewing.value = null
    emit('open-wallet', action)
  }

  function buy() {
    const entry = previewing.value
    if (!entry) return
    const verdict = purchaseGate(owner.value, entry)
    previewing.value = null
    if (verdict.reason === 'wallet') {
      notify.warning(PremiumTexts.noWallet)
      return
    }
    if (verdict.reason === 'balance') {
      notify.warning(PremiumTexts.lowBalance)
      emit('open-wallet', 'recharge')
      return
    }
    prompting.value = entry
  }

  const promptDetails = computed(() => {
    const entry = prompting.value
    if (!entry) return []
    return [
      { label: '号码', value: entry.number },
      { label: '等级', value: PREMIUM_LEVELS[entry.level].name },
      { label: '金额', value: beansText(entry.price) },
    ]
  })

  const cancelPrompt = () => (prompting.value = null)

  function announceBought(result) {
    notify.success(PremiumTexts.bought(result.number))
    emit('purchased', result)
  }

  // A purchase whose answer was lost is made once the account carries its number.
  function settleByNumber() {
    const number = owner.value.number
    for (const { key, details } of purchases.pendingAll()) {
      if (details?.number !== number) continue
      purchases.settle(null, key)
      if (prompting.value?.poolId === details.poolId) prompting.value = null
      announceBought({ number, oldNumber: details.oldNumber, level: details.level })
    }
  }

  async function confirmPurchase(fundPassword) {
    const entry = prompting.value
    if (!entry || buying.value) return
    buying.value = true
    const details = { poolId: entry.poolId, number: entry.number, level: entry.level, oldNumber: owner.value.number }
    try {
      const result = await purchases.run(entry.poolId, (requestId) => repository.premiumPurchase({ poolId: entry.poolId, fundPassword, requestId }), {
        details,
      })
      prompting.value = null
      user.syncBalance()
      announceBought({ number: result.number || entry.number, oldNumber: result.oldNumber || details.oldNumber, level: result.level || entry.level })
      await load({ quiet: true })
    } catch (error) {
      // An answer the server gave ends the attempt; a lost one keeps its id for the retry,
      // and the account is read again before it is offered.
      if (!error?.outcomeUnknown) {
        notify.error(errorMessage(error, PremiumTexts.failed))
        return
      }
      notify.warning(UNKNOWN_OUTCOME_TEXT)
      user.syncBalance()
      await load({ quiet: true })
    } finally {
      buying.value = false
    }
  }

  function dispose() {
    clearSearchTimer()
  }

  return {
    restricted,
    checking,
    loading,
    loadError,
    config,
    record,
    owner,
    purchaseEnabled,
    store,
    tab,
    level,
    keyword,
    history,
    historyLoaded,
    historyLoading,
    historyError,
    previewing,
    prompting,
    promptDetails,
    gate,
    buying,
    load,
    loadHistory,
    selectTab,
    selectLevel,
    typeKeyword,
    searchNow,
    clearSearch,
    preview,
    closePreview,
    openWallet,
    buy,
    cancelPrompt,
    confirmPurchase,
    dispose,
  }
}
