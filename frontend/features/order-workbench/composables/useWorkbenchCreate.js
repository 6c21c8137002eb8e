// "录单": options limited to the staff member's scope, three steps with their checks, the
// outside order number checked before step three, the exact buyer lookup (another
// account drops the found buyer), and one request id per order, renewed after success.
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { amountRange, buyerStepError, csRequestId, emptyCreateForm, rangeText, sentAmount, serviceStepError, withBuyerAccount } from '../createForm.js'

export const CreateTexts = Object.freeze({
  noScope: '你的负责范围里没有可录单的游戏，请联系管理员调整范围',
  usedNumber: '该订单号已录入过，请勿重复录单',
  created: '订单已录入，已发布到接单大厅',
  noPackages: '该游戏暂未开放这类服务的套餐',
})

/**
 * repository, notify, loadGames(): the game catalogue ([{ id, zones: [{ id, zoneName }] }]),
 * makeRequestId: "cs-" ids (tests pass their own).
 */
export function useWorkbenchCreate({ repository, notify, loadGames = async () => [], makeRequestId = () => csRequestId() }) {
  const step = ref(1)
  const form = reactive(emptyCreateForm())
  const options = shallowRef(null)
  const packages = shallowRef([])
  const range = shallowRef({ minCents: null, maxCents: null })
  const catalog = shallowRef([])
  const loading = ref(false)
  const loadError = ref('')
  const packagesLoading = ref(false)
  const stepError = ref('')
  const busy = ref('')
  let requestId = makeRequestId()
  let packagesGeneration = 0

  const zones = computed(() => catalog.value.find((game) => game.id === form.gameId)?.zones ?? [])
  const zoneName = computed(() => zones.value.find((zone) => zone.id === form.zoneId)?.zoneName ?? '')
  const usablePackages = computed(() => packages.value.filter((item) => item.zoneIds.length === 0 || item.zoneIds.includes(form.zoneId)))
  const packageGroups = computed(() => {
    const groups = new Map()
    for (const item of usablePackages.value) {
      const key = item.groupName || '平台套餐'
      if (!groups.has(key)) groups.set(key, [])
      groups.get(key).push(item)
    }
    return [...groups].map(([name, items]) => ({ name, items }))
  })
  // Why no package can be picked: the game offers none of this service type at all, or none
  // for the chosen zone; '' while loading or when some can be picked.
  const packagesEmptyText = computed(() => {
    if (!form.gameId || packagesLoading.value || usablePackages.value.length) return ''
    if (!packages.value.length) return CreateTexts.noPackages
    return form.zoneId ? `「${zoneName.value}」暂无适用的套餐，可换个区服或改用自定义` : ''
  })
  const noScope = computed(() => options.value !== null && options.value.games.length === 0)
  const allowedRange = computed(() => rangeText(range.value))

  async function load() {
    loading.value = true
    loadError.value = ''
    try {
      const [answer, games] = await Promise.all([repository.options(), loadGames().catch(() => [])])
      options.value = answer
      catalog.value = games
      range.value = amountRange(answer)
      if (answer.games.length === 1) form.gameId = answer.games[0].gameId
      if (!answer.serviceTypes.includes(form.serviceType)) form.serviceType = answer.serviceTypes[0] ?? ''
    } catch (failure) {
      if (!failure?.forbidden) loadError.value = errorMessage(failure, '获取录单可选项失败')
    } finally {
      loading.value = false
    }
  }

  // The packages of the chosen game and type; a single zone and a single package are preselected.
  async function loadPackages() {
    const mine = ++packagesGeneration
    packages.value = []
    if (!form.gameId || !form.serviceType) return
    packagesLoading.value = true
    try {
      const answer = await repository.options({ gameId: form.gameId, serviceType: form.serviceType })
      if (mine !== packagesGeneration) return
      packages.value = answer.packages
      range.value = amountRange(answer)
    } catch (failure) {
      if (mine === packagesGeneration && !failure?.forbidden) notify.error(errorMessage(failure, '获取录单可选项失败'))
    } finally {
      if (mine === packagesGeneration) packagesLoading.value = false
    }
  }

  watch(
    () => [form.gameId, form.serviceType],
    () => {
      form.packageTemplateId = ''
      form.zoneId = zones.value.length === 1 ? zones.value[0].id : ''
      void loadPackages()
    },
  )
  watch(zones, (list) => {
    if (list.length === 1 && !form.zoneId) form.zoneId = list[0].id
  })
  watch(usablePackages, (list) => {
    if (list.length === 1) form.packageTemplateId = list[0].id
    else if (!list.some((item) => item.id === form.packageTemplateId)) form.packageTemplateId = ''
  })

  function setBuyerAccount(account) {
    Object.assign(form, withBuyerAccount(form, account))
  }

  async function lookup() {
    const account = form.buyerAccount.trim()
    if (!account) {
      stepError.value = '请填写买家账号'
      return
    }
    busy.value = 'lookup'
    stepError.value = ''
    try {
      const buyer = await repository.buyerByAccount(account)
      // Only while the field still holds the account that was asked for.
      if (form.buyerAccount.trim() === account) form.buyer = buyer
    } catch (failure) {
      if (!failure?.forbidden) stepError.value = errorMessage(failure, '未找到该账号')
    } finally {
      busy.value = ''
    }
  }

  function nextFromService() {
    stepError.value = serviceStepError(form, { zones: zones.value, range: range.value })
    if (!stepError.value) step.value = 2
  }

  async function nextFromBuyer() {
    stepError.value = buyerStepError(form)
    if (stepError.value) return
    busy.value = 'check'
    try {
      const check = await repository.checkExternalOrder(form.externalOrderNo.trim())
      if (check.used) stepError.value = check.message || CreateTexts.usedNumber
      else step.value = 3
    } catch (failure) {
      if (!failure?.forbidden) stepError.value = errorMessage(failure, '核对订单号失败')
    } finally {
      busy.value = ''
    }
  }

  function back(to) {
    stepError.value = ''
    step.value = to
  }

  async function submit() {
    if (busy.value) return false
    busy.value = 'submit'
    stepError.value = ''
    try {
      await repository.createOrder({
        ...form,
        customAmount: form.custom ? sentAmount(form.customAmount) : '',
        buyerUserId: form.registered ? (form.buyer?.userId ?? '') : '',
        externalBuyerRef: form.registered ? '' : form.externalBuyerRef,
        requestId,
      })
      notify.success(CreateTexts.created)
      const keep = { gameId: form.gameId, serviceType: form.serviceType }
      Object.assign(form, emptyCreateForm(), options.value?.games.length === 1 ? keep : { serviceType: keep.serviceType })
      requestId = makeRequestId()
      step.value = 1
      return true
    } catch (failure) {
      if (!failure?.forbidden) stepError.value = errorMessage(failure, '录单失败')
      return false
    } finally {
      busy.value = ''
    }
  }

  return {
    step,
    form,
    options,
    zones,
    zoneName,
    packageGroups,
    usablePackages,
    packagesEmptyText,
    packagesLoading,
    range,
    allowedRange,
    noScope,
    loading,
    loadError,
    stepError,
    busy,
    load,
    lookup,
    setBuyerAccount,
    nextFromService,
    nextFromBuyer,
    back,
    submit,
    get requestId() {
      return requestId
    },
  }
}
