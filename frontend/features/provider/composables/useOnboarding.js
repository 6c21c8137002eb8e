/*
 * The onboarding view's state: the application first, then eligibility, games, progress,
 * entitlement (and in adding mode the directions served) together; the contract and the
 * deposit for the states that have them. Failed parts keep their earlier values and are
 * named in one warning. The steps before applying, the choice within the entitlement, the
 * submit with its re-check, cancel, and the contract copies.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import {
  ApplicationStatus,
  applicantMayUpload,
  choiceFromIntents,
  emptyChoice,
  intentsOf,
  isFinished,
  loadsContract,
  newRequestId,
  showsForm,
  submitRefusal,
  toggleDirection,
  toggleGame,
  toggleZone,
} from '../onboardingRules.js'

export const QUIET_RELOAD_MS = 3000
export const STEPS = Object.freeze([
  { key: 'intro', label: '了解' },
  { key: 'agreement', label: '协议' },
  { key: 'intents', label: '选主场' },
])
const PART_NAMES = { eligibility: '申请资格', games: '游戏目录', progress: '处理进度', entitlement: '权益', contract: '合同信息', deposit: '保证金信息' }

export function partialWarning(failed) {
  return failed.length ? `${failed.map((part) => PART_NAMES[part]).join('、')}加载失败，点击刷新可重试` : ''
}

/*
 * deps: { repository, notify, adding (bool), servedScopes() -> [{ gameId, serviceType }],
 *         confirm(title, message, confirmText) -> Promise<bool>, now() }
 */
export function useOnboarding({ repository, notify, adding = false, servedScopes = async () => [], confirm, now = () => Date.now() }) {
  const loading = ref(true)
  const loadError = ref('')
  const warning = ref('')
  const application = shallowRef(null)
  const eligibility = shallowRef(null)
  const games = shallowRef([])
  const progress = shallowRef([])
  const entitlement = shallowRef(null)
  const served = shallowRef([])
  const contract = shallowRef(null)
  const deposit = shallowRef(null)
  const step = ref(adding ? 'agreement' : 'intro')
  const agreementAccepted = ref(false)
  const choice = shallowRef(emptyChoice())
  const submitting = ref(false)
  const cancelling = ref(false)
  let lastLoad = -Infinity
  let preselected = false

  const limits = computed(() => ({ maxGames: entitlement.value?.maxGames ?? 1, maxServicesPerGame: entitlement.value?.maxServicesPerGame ?? 1 }))
  // A finished application shows its result until the user starts a new one.
  const restarted = ref(false)
  const formShown = computed(() => showsForm(application.value, { adding, restarted: restarted.value }))
  const applied = computed(() => !formShown.value)
  const graceLocked = computed(() => adding && Boolean(entitlement.value?.grace))
  const mayUpload = computed(() => applicantMayUpload(contract.value))

  async function part(name, work, failed) {
    try {
      return { ok: true, value: await work() }
    } catch {
      failed.push(name)
      return { ok: false }
    }
  }

  async function load({ quiet = false } = {}) {
    lastLoad = now()
    if (!quiet) loading.value = true
    const failed = []
    try {
      application.value = await repository.application()
      loadError.value = ''
    } catch (failure) {
      if (!application.value) loadError.value = errorMessage(failure, '获取入驻进度失败')
      loading.value = false
      return
    }
    const [e, g, p, t, s] = await Promise.all([
      part('eligibility', () => repository.eligibility(), failed),
      part('games', () => repository.games(), failed),
      part('progress', () => (application.value ? repository.progress() : []), failed),
      part('entitlement', () => repository.entitlement(), failed),
      adding ? part('entitlement', () => servedScopes(), failed) : Promise.resolve({ ok: true, value: [] }),
    ])
    if (e.ok) eligibility.value = e.value
    if (g.ok) games.value = g.value
    if (p.ok) progress.value = p.value
    if (t.ok) entitlement.value = t.value
    if (s.ok) served.value = s.value
    if (loadsContract(application.value)) {
      const c = await part('contract', () => repository.contract(), failed)
      if (c.ok) contract.value = c.value
      if (application.value.status === ApplicationStatus.depositPending && contract.value?.contractNo) {
        const d = await part('deposit', () => repository.deposit(contract.value.contractNo), failed)
        if (d.ok) deposit.value = d.value
      }
    } else {
      contract.value = null
      deposit.value = null
    }
    if (!preselected && isFinished(application.value) && games.value.length) {
      preselected = true
      choice.value = choiceFromIntents(application.value.intents, games.value, served.value)
    }
    warning.value = partialWarning([...new Set(failed)])
    loading.value = false
  }

  // Focus or visibility: at most once per 3 s.
  function reloadQuietly() {
    if (now() - lastLoad < QUIET_RELOAD_MS) return false
    void load({ quiet: true })
    return true
  }

  function say(message) {
    if (message) notify.warning(message)
  }
  const pickGame = (game) => {
    const result = toggleGame(choice.value, game, served.value, limits.value)
    choice.value = result.choice
    if (result.message.startsWith('已切换')) notify.info(result.message)
    else say(result.message)
  }
  const pickDirection = (game, type) => {
    const result = toggleDirection(choice.value, game, type, served.value, limits.value)
    choice.value = result.choice
    if (result.message.startsWith('已切换')) notify.info(result.message)
    else say(result.message)
  }
  const pickZone = (gameId, type, zoneId) => (choice.value = toggleZone(choice.value, gameId, type, zoneId))

  function startNew() {
    restarted.value = true
    step.value = adding ? 'agreement' : 'intro'
  }

  async function submit() {
    if (submitting.value || graceLocked.value) return false
    submitting.value = true
    try {
      let current
      try {
        current = await repository.eligibility()
        eligibility.value = current
      } catch (failure) {
        notify.error(errorMessage(failure, '核验大神申请资格失败'))
        return false
      }
      if (!current.allowed) {
        notify.warning(current.blockReason)
        return false
      }
      const refusal = submitRefusal(choice.value, games.value, agreementAccepted.value)
      if (refusal) {
        notify.warning(refusal)
        return false
      }
      await repository.apply({ intents: intentsOf(choice.value, games.value), requestId: newRequestId(now()) })
      notify.success('申请已提交，入驻顾问会尽快联系你')
      restarted.value = false
      preselected = true
      await load({ quiet: true })
      return true
    } catch (failure) {
      notify.error(errorMessage(failure, '提交入驻申请失败'))
      await load({ quiet: true })
      return false
    } finally {
      submitting.value = false
    }
  }

  async function cancel() {
    if (!application.value || cancelling.value) return false
    const title = adding ? '取消新增服务申请' : '取消入驻申请'
    if (!(await confirm(title, '取消后当前申请会结束，已有服务不受影响，后续仍可重新申请。', '确认取消'))) return false
    cancelling.value = true
    try {
      await repository.cancel({ version: application.value.version })
      notify.success('申请已取消，已有服务不受影响')
      return true
    } catch (failure) {
      notify.error(errorMessage(failure, '取消入驻申请失败'))
      return false
    } finally {
      cancelling.value = false
      await load({ quiet: true })
    }
  }

  async function submitCopies(ossIds) {
    if (!contract.value) return false
    try {
      await repository.submitApplicantCopy({ contractId: contract.value.id, attachmentOssIds: ossIds, version: contract.value.version })
      notify.success('合同副本已提交')
      return true
    } catch (failure) {
      notify.error(errorMessage(failure, '上传申请人合同副本失败'))
      return false
    } finally {
      await load({ quiet: true })
    }
  }

  return {
    loading,
    loadError,
    warning,
    application,
    eligibility,
    games,
    progress,
    entitlement,
    served,
    contract,
    deposit,
    step,
    agreementAccepted,
    choice,
    limits,
    submitting,
    cancelling,
    applied,
    formShown,
    graceLocked,
    mayUpload,
    load,
    reloadQuietly,
    pickGame,
    pickDirection,
    pickZone,
    startNew,
    submit,
    cancel,
    submitCopies,
  }
}
