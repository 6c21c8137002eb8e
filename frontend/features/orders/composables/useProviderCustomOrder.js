/*
 * The chat's order dialog: a provider (or an order-service staff member serving a buyer's
 * consultation) sends the buyer a package or a custom order. Staff choose a game and service
 * type they serve and send platform templates; providers choose one of their active
 * authorizations and send their own listed packages.
 *
 * The request id is new on every opening and every zone change, and kept otherwise: a press
 * repeated after a lost answer is the same send to the server, never a second card.
 * Amounts are compared in whole cents.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { sanitizeAmountText } from '../../../shared/composables/useAmountInput.js'
import { centsToInputText, formatCents, parseCents } from '../../../shared/format/money.js'
import { serviceTypeLabel } from '../../../shared/format/serviceTypes.js'
import { groupPackages } from '../../market/index.js'
import { offeredPackage } from '../orderCardSources.js'

export const Mode = Object.freeze({ PACKAGE: 'package', CUSTOM: 'custom' })
export const TITLE_MAX = 40
export const DESCRIPTION_MAX = 300

export const DialogText = Object.freeze({
  loading: '正在加载',
  loadFailed: '暂时无法加载',
  blockedTitle: '暂时不能在私聊里发订单',
  staffNoScope: ['你的负责范围里还没有可发单的游戏。', '请联系管理员调整订单客服的负责范围。'],
  providerNoAuth: ['你当前没有有效的服务授权。', '授权通过后，就能在私聊里给老板发套餐或自定义订单。'],
  templatesFailed: '加载套餐失败',
  packageSent: '套餐已发送',
  customSent: '自定义订单已发送',
  packageFailed: '发送套餐失败',
  customFailed: '发送自定义订单失败',
})

// Whole cents of a typed amount when it counts (a number above 0), else null.
export function amountCentsOf(text) {
  const typed = String(text ?? '').trim()
  const cents = parseCents(typed.startsWith('.') ? `0${typed}` : typed)
  return cents !== null && cents > 0 ? cents : null
}

export const rangeText = (policy) => `${centsToInputText(policy.minCents)} ~ ${centsToInputText(policy.maxCents)}`

// The warning for an amount outside the policy, or '' (compared in whole cents).
export function amountRangeWarning(cents, policy) {
  if (!policy || policy.minCents === null || policy.maxCents === null) return ''
  return cents < policy.minCents || cents > policy.maxCents ? `金额范围为 ${rangeText(policy)}` : ''
}

// The consultation's choice when allowed, else the only choice, else none.
export function preselect(wanted, allowed) {
  if (wanted && allowed.includes(wanted)) return wanted
  return allowed.length === 1 ? allowed[0] : ''
}

export function expiryNote(staff, hours) {
  const flow = staff ? '订单进入接单大厅由大神抢单' : '订单自动进入已接单'
  return `对方在 ${hours || 24} 小时内付款即成交，${flow}；付款时对方可填写备注。 超时未支付自动关闭，不扣款。要改单请撤回后重发。`
}

/**
 * props(): { buyerPublicUserId, consult, orderService, packageMode };
 * deps: { quotes, sources, catalog, makeRequestId, toast }.
 */
export function useProviderCustomOrder(props, { quotes, sources, catalog, makeRequestId, toast }) {
  const mode = ref(Mode.CUSTOM)
  const loading = ref(false)
  const loadError = ref('')
  const loaded = ref(false)
  const policy = shallowRef(null)
  const games = shallowRef([])
  const staffGames = shallowRef([])
  const staffTypes = shallowRef([])
  const authorizations = shallowRef([])
  const providerPackages = shallowRef([])
  const gameId = ref('')
  const serviceType = ref('')
  const authorizationId = ref('')
  const zoneId = ref('')
  const templates = shallowRef([])
  const templatesLoading = ref(false)
  const templatesError = ref('')
  const packageId = ref('')
  const groupId = ref('')
  const title = ref('')
  const description = ref('')
  const amountText = ref('')
  const sending = ref(false)
  const requestId = ref('')
  let openings = 0
  let templateLoads = 0

  const staff = computed(() => Boolean(props().orderService || props().consult))
  const authorization = computed(() => authorizations.value.find((auth) => auth.id === authorizationId.value) ?? null)
  const scopeChosen = computed(() => (staff.value ? Boolean(gameId.value && serviceType.value) : Boolean(authorization.value)))
  const scopeGameId = computed(() => (staff.value ? gameId.value : (authorization.value?.gameId ?? '')))
  const catalogGame = (id) => games.value.find((game) => game.id === id) ?? null
  const gameZones = computed(() => catalogGame(scopeGameId.value)?.zones ?? [])
  const offeredZones = computed(() => {
    if (staff.value) return gameZones.value
    const allowed = new Set(authorization.value?.zoneIds ?? [])
    return gameZones.value.filter((zone) => allowed.has(zone.id))
  })
  const zoneRequired = computed(() => scopeChosen.value && gameZones.value.length > 0)
  const zoneMissing = computed(() => zoneRequired.value && !zoneId.value)

  const packages = computed(() => {
    if (!scopeChosen.value || zoneMissing.value) return []
    if (staff.value) return templates.value.filter((item) => !item.zoneIds.length || !zoneId.value || item.zoneIds.includes(zoneId.value))
    return providerPackages.value.filter((item) => item.authorizationId === authorizationId.value && (!zoneId.value || item.zoneIds.includes(zoneId.value)))
  })
  const groups = computed(() => groupPackages(packages.value))
  const chosenPackage = computed(() => packages.value.find((item) => item.id === packageId.value) ?? null)
  const shownGroup = computed(() => {
    const list = groups.value
    return (
      list.find((group) => group.id === groupId.value && groupId.value !== '') ??
      list.find((group) => group.packages.some((item) => item.id === packageId.value)) ??
      list[0] ??
      null
    )
  })
  const amountCents = computed(() => amountCentsOf(amountText.value))
  const canSend = computed(() => {
    if (sending.value || !scopeChosen.value || zoneMissing.value) return false
    if (mode.value === Mode.PACKAGE) return Boolean(chosenPackage.value)
    return title.value.trim() !== '' && amountCents.value !== null
  })
  const footer = computed(() =>
    mode.value === Mode.PACKAGE
      ? { name: chosenPackage.value?.name || '选择套餐', price: chosenPackage.value ? `¥${formatCents(chosenPackage.value.priceCents)}` : '¥—' }
      : { name: title.value.trim() || '订单金额', price: amountCents.value !== null ? `¥${formatCents(amountCents.value)}` : '¥—' },
  )
  const blocked = computed(() => {
    if (!loaded.value) return null
    if (staff.value && (!staffGames.value.length || !staffTypes.value.length)) return DialogText.staffNoScope
    if (!staff.value && !authorizations.value.length) return DialogText.providerNoAuth
    return null
  })
  const consultLine = computed(() => {
    const consult = props().consult
    if (!staff.value || !consult) return null
    const game = catalogGame(consult.gameId)
    const name = consult.gameName || game?.label || ''
    return {
      text: `买家咨询：${name || '未知游戏'} · ${serviceTypeLabel(consult.serviceType)}`,
      iconUrl: game?.iconUrl ?? '',
      mark: [...name][0] ?? '单',
    }
  })

  const renewRequestId = () => (requestId.value = makeRequestId())

  // The zone after a scope change: kept while still offered, else the only one, else none.
  function rechooseZone() {
    const zones = offeredZones.value
    if (zoneId.value && zones.some((zone) => zone.id === zoneId.value)) return
    setZone(zones.length === 1 ? zones[0].id : '')
  }

  function setZone(id) {
    if (id === zoneId.value) return
    zoneId.value = id
    groupId.value = ''
    if (packageId.value && !packages.value.some((item) => item.id === packageId.value)) packageId.value = ''
    renewRequestId()
  }

  async function loadTemplates() {
    const mine = ++templateLoads
    templates.value = []
    templatesError.value = ''
    if (!staff.value || !gameId.value || !serviceType.value) return
    templatesLoading.value = true
    try {
      const rows = await quotes.packageTemplates({ gameId: gameId.value, serviceType: serviceType.value })
      if (mine !== templateLoads) return
      templates.value = rows.map((row) => offeredPackage(row))
      if (packageId.value && !packages.value.some((item) => item.id === packageId.value)) packageId.value = ''
    } catch (failure) {
      if (mine === templateLoads) templatesError.value = errorMessage(failure, DialogText.templatesFailed)
    } finally {
      if (mine === templateLoads) templatesLoading.value = false
    }
  }

  function setStaffScope(nextGame, nextType) {
    gameId.value = nextGame
    serviceType.value = nextType
    packageId.value = ''
    groupId.value = ''
    rechooseZone()
    void loadTemplates()
  }
  const setGame = (id) => setStaffScope(id, serviceType.value)
  const setServiceType = (type) => setStaffScope(gameId.value, type)

  function setAuthorization(id) {
    if (id === authorizationId.value) return
    authorizationId.value = id
    packageId.value = ''
    groupId.value = ''
    rechooseZone()
  }

  function reset() {
    const { packageMode } = props()
    mode.value = packageMode ? Mode.PACKAGE : Mode.CUSTOM
    loaded.value = false
    loadError.value = ''
    policy.value = null
    staffGames.value = []
    staffTypes.value = []
    authorizations.value = []
    providerPackages.value = []
    gameId.value = ''
    serviceType.value = ''
    authorizationId.value = ''
    zoneId.value = ''
    templates.value = []
    templatesError.value = ''
    templatesLoading.value = false
    packageId.value = ''
    groupId.value = ''
    title.value = ''
    description.value = ''
    amountText.value = ''
    sending.value = false
  }

  // Every opening starts over with a new request id; only the newest opening's load applies.
  async function open() {
    const mine = ++openings
    templateLoads += 1
    reset()
    renewRequestId()
    loading.value = true
    try {
      if (staff.value) {
        const [quotePolicy, options, catalogue] = await Promise.all([quotes.policy(), sources.staffOptions(), catalog()])
        if (mine !== openings) return
        policy.value = quotePolicy
        games.value = catalogue
        staffGames.value = options.games
        staffTypes.value = options.serviceTypes
        const consult = props().consult
        gameId.value = preselect(
          consult?.gameId ?? '',
          options.games.map((game) => game.gameId),
        )
        serviceType.value = preselect(String(consult?.serviceType ?? '').toUpperCase(), options.serviceTypes)
        rechooseZone()
        void loadTemplates()
      } else {
        const [offerings, quotePolicy, catalogue] = await Promise.all([sources.providerOfferings(), quotes.policy(), catalog()])
        if (mine !== openings) return
        policy.value = quotePolicy
        games.value = catalogue
        authorizations.value = offerings.authorizations
        providerPackages.value = offerings.packages
        if (offerings.authorizations.length === 1) authorizationId.value = offerings.authorizations[0].id
        rechooseZone()
      }
      // The zone chosen above is part of this opening: its id stays the opening's.
      renewRequestId()
      loaded.value = true
    } catch (failure) {
      if (mine === openings) loadError.value = errorMessage(failure, DialogText.loadFailed)
    } finally {
      if (mine === openings) loading.value = false
    }
  }

  function close() {
    openings += 1
    templateLoads += 1
  }

  // The one money field's rule: digits and one point, 9 whole digits, 2 decimals.
  const setAmount = (typed) => (amountText.value = sanitizeAmountText(typed))
  const choosePackage = (id) => (packageId.value = id)

  // The first failed check, as the warning text; '' when the send may go.
  function firstProblem() {
    if (!scopeChosen.value) return staff.value ? '请选择游戏和服务类型' : '请选择服务范围'
    if (zoneMissing.value) return '请选择区服'
    if (mode.value === Mode.PACKAGE) return chosenPackage.value ? '' : '请选择要发送的套餐'
    if (!title.value.trim()) return '请填写订单标题'
    if (amountCents.value === null) return '请填写正确的金额'
    return amountRangeWarning(amountCents.value, policy.value)
  }

  function requestBody() {
    const { buyerPublicUserId } = props()
    const offer =
      mode.value === Mode.PACKAGE
        ? { packageTemplateId: chosenPackage.value.id, zoneId: zoneId.value || null }
        : { title: title.value.trim(), description: description.value.trim(), amountCents: amountCents.value, zoneId: zoneId.value || null }
    return staff.value
      ? { buyerPublicUserId, gameId: gameId.value, serviceType: serviceType.value, requestId: requestId.value, offer }
      : { buyerPublicUserId, authorizationId: authorizationId.value, requestId: requestId.value, offer }
  }

  // Sends once; true when the card went out. A failure keeps everything and the request id.
  async function send() {
    if (sending.value) return false
    const problem = firstProblem()
    if (problem) {
      toast.warning(problem)
      return false
    }
    const packaged = mode.value === Mode.PACKAGE
    sending.value = true
    try {
      const body = requestBody()
      await (staff.value ? quotes.issueDirect(body) : quotes.createByProvider(body))
      toast.success(packaged ? DialogText.packageSent : DialogText.customSent)
      return true
    } catch (failure) {
      toast.error(errorMessage(failure, packaged ? DialogText.packageFailed : DialogText.customFailed))
      return false
    } finally {
      sending.value = false
    }
  }

  const pristine = computed(() => !title.value && !description.value && !amountText.value && !sending.value)

  return {
    mode,
    loading,
    loadError,
    loaded,
    blocked,
    policy,
    staff,
    staffGames,
    staffTypes,
    authorizations,
    gameId,
    serviceType,
    authorizationId,
    zoneId,
    zoneRequired,
    zoneMissing,
    offeredZones,
    gameZones,
    scopeChosen,
    templatesLoading,
    templatesError,
    packages,
    groups,
    shownGroup,
    packageId,
    groupId,
    chosenPackage,
    title,
    description,
    amountText,
    amountCents,
    canSend,
    footer,
    consultLine,
    sending,
    requestId,
    pristine,
    catalogGame,
    open,
    close,
    setGame,
    setServiceType,
    setAuthorization,
    setZone,
    setAmount,
    choosePackage,
    send,
  }
}
