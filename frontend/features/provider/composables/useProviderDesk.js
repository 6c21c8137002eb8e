// The desk's state: the operations record with its contracts and entitlement, one load at a
// time (a quiet one keeps what shows), the contract archive loaded beside it with a state of
// its own (the record's contracts show while the archive loads or after it failed), the derived states, the accept status and list
// visibility, a package's switch (one request per package, the level question first), the
// zone save (unchanged: no request), and the identity re-checks after onboarding. Every
// failure shows its message and reloads quietly; a forbidden answer withdraws the role.
import { computed, reactive } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { ProviderDeskFallback, mergeContracts } from '../providerDeskRepository.js'
import {
  deskSubtitle,
  deskWarning,
  isOperating,
  packageLevelName,
  pageCompleteness,
  readOnlyNotice,
  statusChip,
  acceptStatusOf,
  currentContract,
  contractLine,
} from '../deskRules.js'

export const IDENTITY_RECHECK_MS = Object.freeze([1500, 3000, 5000, 8000, 12000])
export const LIMIT_TITLES = Object.freeze({ 4291: '同时接单已达上限', 4292: '开通权益后才能接单', 4293: '权益等级不足' })
const FORBIDDEN = 403

export const acceptLine = ({ saving, full }) =>
  saving ? '正在切换…' : full ? '手上订单已满，老板看到的是「忙碌」；完成订单后恢复为你设的状态' : '接单状态 · 老板在大神列表里会看到'

/*
 * repository   the desk repository
 * notify       (text, tone?) -> void
 * ask          ({ title, message, confirmText, cancelText }) -> Promise<boolean>
 * openMembership()  the contract page's membership view
 * withdrawRole()    a forbidden answer: the role goes and the section is left
 * now          the clock
 */
export function useProviderDesk({
  repository,
  notify = () => {},
  ask = async () => false,
  openMembership = () => {},
  withdrawRole = () => {},
  now = () => Date.now(),
}) {
  const state = reactive({
    record: null,
    contracts: [],
    archive: { items: [], loading: false, loaded: false, error: '' },
    entitlement: null,
    loading: false,
    loaded: false,
    error: '',
    savingAccept: false,
    savingVisible: false,
    busyPackages: new Set(),
  })
  let running = null

  const desk = computed(() => ({ profile: state.record?.profile ?? null, shop: state.record?.shop ?? null, contracts: state.contracts }))
  const operating = computed(() => isOperating(desk.value, now()))
  const chip = computed(() => statusChip(desk.value, now()))
  const subtitle = computed(() => deskSubtitle(desk.value, now()))
  const notice = computed(() => (state.record ? readOnlyNotice(desk.value, now()) : ''))
  const warning = computed(() => (state.record ? deskWarning(desk.value, now()) : ''))
  const completeness = computed(() => pageCompleteness(desk.value))
  const contract = computed(() => currentContract(state.contracts, now()))
  const contractText = computed(() => contractLine(contract.value, now()))
  const acceptStatus = computed(() => acceptStatusOf(state.record?.profile.acceptStatus))

  const mergeArchive = () => {
    state.contracts = mergeContracts(state.record?.contracts ?? [], state.archive.items)
  }

  let archiveRunning = null
  // A failed quiet reload keeps the archive that shows; a failure before any answer is shown.
  function loadArchive({ quiet = false } = {}) {
    if (archiveRunning) return archiveRunning
    const archive = state.archive
    if (!quiet || !archive.loaded) Object.assign(archive, { loading: true, error: '' })
    archiveRunning = (async () => {
      try {
        Object.assign(archive, { items: await repository.contracts(), loaded: true, error: '' })
        mergeArchive()
      } catch (error) {
        if (!quiet || !archive.loaded) archive.error = errorMessage(error, ProviderDeskFallback.contracts)
      } finally {
        archive.loading = false
        archiveRunning = null
      }
    })()
    return archiveRunning
  }

  function load({ quiet = false } = {}) {
    if (running) return running
    if (!quiet || !state.loaded) state.loading = true
    const archive = loadArchive({ quiet })
    running = (async () => {
      try {
        const [record, entitlement] = await Promise.all([repository.mine(), repository.entitlement().catch(() => null)])
        Object.assign(state, { record, entitlement, loaded: true, error: '' })
        mergeArchive()
      } catch (error) {
        if (error?.code === FORBIDDEN) withdrawRole()
        if (!quiet || !state.loaded) state.error = '运营资料暂时不可用'
      } finally {
        state.loading = false
      }
      await archive
      running = null
    })()
    return running
  }

  // A failure: its message, then the record again.
  function failed(error, fallback) {
    if (error?.code === FORBIDDEN) {
      withdrawRole()
      return
    }
    notify(errorMessage(error, fallback), 'error')
    load({ quiet: true })
  }

  async function setAcceptStatus(value) {
    if (!operating.value || state.savingAccept || value === acceptStatus.value) return
    state.savingAccept = true
    try {
      await repository.saveAcceptStatus(value, state.record.profile.version)
      notify('接单状态已更新')
      await load({ quiet: true })
    } catch (error) {
      failed(error, ProviderDeskFallback.acceptStatus)
    } finally {
      state.savingAccept = false
    }
  }

  async function setVisible(visible) {
    if (!state.record || state.savingVisible) return
    state.savingVisible = true
    try {
      await repository.saveHomeListVisible(visible, state.record.profile.version)
      notify(visible ? '已展示在大神列表' : '已从大神列表隐藏，老板仍可通过主页和私聊找到你')
      await load({ quiet: true })
    } catch (error) {
      failed(error, ProviderDeskFallback.homeListVisible)
    } finally {
      state.savingVisible = false
    }
  }

  // Opens (listed: true) or closes a package. A locked package that is open asks about the
  // level and sends nothing.
  async function switchPackage(item, listed) {
    if (!operating.value || state.busyPackages.has(item.id)) return
    const level = packageLevelName(item)
    if (listed && item.vipLocked && !item.closed) {
      const go = await ask({
        title: '权益等级不足',
        message: `这个套餐需要${level}及以上，升级或续费权益后会自动上架`,
        confirmText: '去开通权益',
        cancelText: '我知道了',
      })
      if (go) openMembership()
      return
    }
    state.busyPackages = new Set([...state.busyPackages, item.id])
    try {
      await repository.savePackageListing({ authorizationId: item.authorizationId, packageTemplateId: item.id, listed })
      notify(!listed ? '已关闭，买家看不到这个套餐，大厅也不再推送' : item.vipLocked ? `已恢复，升级到${level}后会自动上架` : '已打开，买家可以下单这个套餐了')
      await load({ quiet: true })
    } catch (error) {
      if (Object.hasOwn(LIMIT_TITLES, error?.code)) {
        const go = await ask({ title: LIMIT_TITLES[error.code], message: error.message, confirmText: '去开通权益', cancelText: '我知道了' })
        if (go) openMembership()
        load({ quiet: true })
      } else failed(error, listed ? '打开套餐失败' : '关闭套餐失败')
    } finally {
      const next = new Set(state.busyPackages)
      next.delete(item.id)
      state.busyPackages = next
    }
  }

  // Answers true when the dialog may close: saved, or nothing changed.
  async function saveZones(authorization, zoneIds) {
    const before = [...authorization.zoneIds].sort().join(',')
    if ([...zoneIds].sort().join(',') === before) return true
    try {
      await repository.saveServiceZones({ authorizationId: authorization.id, zoneIds: [...zoneIds] })
      notify('能接的区服已更新')
      await load({ quiet: true })
      return true
    } catch (error) {
      failed(error, ProviderDeskFallback.serviceZones)
      return false
    }
  }

  return {
    state,
    desk,
    operating,
    chip,
    subtitle,
    notice,
    warning,
    completeness,
    contract,
    contractText,
    acceptStatus,
    load,
    loadArchive,
    setAcceptStatus,
    setVisible,
    switchPackage,
    saveZones,
  }
}

/*
 * While the identity store says the user is not a provider (just after onboarding), asks
 * it again with forced refreshes at the given delays, stopping at the first success.
 * Answers a stop function. `schedule(fn, ms)` answers a cancel function.
 */
export function recheckProviderIdentity(identity, { onProvider = () => {}, schedule = (fn, ms) => clearTimeout.bind(null, setTimeout(fn, ms)) } = {}) {
  let cancel = null
  let stopped = false
  let elapsed = 0
  function next(i) {
    if (stopped || identity.isProvider || i >= IDENTITY_RECHECK_MS.length) return
    const wait = IDENTITY_RECHECK_MS[i] - elapsed
    elapsed = IDENTITY_RECHECK_MS[i]
    cancel = schedule(async () => {
      try {
        await identity.refresh({ force: true })
      } catch {
        // the next attempt asks again
      }
      if (stopped) return
      if (identity.isProvider) onProvider()
      else next(i + 1)
    }, wait)
  }
  next(0)
  return () => {
    stopped = true
    cancel?.()
  }
}
