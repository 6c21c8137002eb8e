// Ordering from the platform's package templates ("自助下单") and asking order customer
// service ("找客服"): the service type tabs, game, zone and package, the step line by the
// order policy, the requirement form, create-then-pay, and the consultation with its staff
// preference. A request id belongs to one choice: it is kept across retries and renewed
// whenever the choice changes, so a retried create cannot place a second order.
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { newRequestUuid } from '../../../session/requestIds.js'
import { CsPreference, ONLY_RETURN_ONLINE } from '../quotes/quoteRepository.js'

export const MAX_SCHEDULE = 40
export const MAX_NOTE = 200

export const DispatchText = Object.freeze({
  gameMissing: '请选择游戏',
  zoneMissing: '请选择区服',
  packageMissing: '请选择服务套餐',
  noTemplates: '该游戏暂未开放这类服务的套餐',
  noZoneTemplates: '该区服暂无可选套餐，换个区服试试',
  createFailed: '创建订单失败',
  paidSelf: '订单已支付，正在等待大神接单',
  paidService: '订单已支付，客服将尽快安排大神',
  unpaid: '订单已创建，可在「我买的服务」中继续支付',
  contacted: '已为你联系客服，请稍候',
  contactFailed: '联系客服失败',
})

export const SERVICE_TABS = Object.freeze([
  { value: 'COMPANION', label: '陪' },
  { value: 'COACHING', label: '练' },
])

export function dispatchSteps({ consult, selfService }) {
  if (consult) return ['联系客服', '聊天报价', '确认支付', '大神接单']
  return selfService ? ['下单支付', '发布大厅', '大神抢单', '私聊服务'] : ['下单支付', '客服确认', '大神抢单', '建群服务']
}

export function payPromptText(amount, selfService) {
  return selfService
    ? `订单金额 ${amount}，支付后直接发布到接单大厅，大神接单后会私聊你；无人接单会自动退款`
    : `订单金额 ${amount}，支付后客服将为你安排大神；无人接单会自动退款`
}

// A template is offered in a zone when it names the zone or names none.
export const offeredIn = (template, zoneId) => !template.zoneIds.length || template.zoneIds.includes(zoneId)

// Groups in first-seen order, the ungrouped last as "其他": [{ id, name, templates }].
export function templateGroups(templates) {
  const groups = new Map()
  let other = null
  for (const template of templates) {
    if (!template.groupId) {
      other ??= { id: '', name: '其他', templates: [] }
      other.templates.push(template)
      continue
    }
    if (!groups.has(template.groupId)) groups.set(template.groupId, { id: template.groupId, name: template.groupName || '其他', templates: [] })
    groups.get(template.groupId).templates.push(template)
  }
  return other ? [...groups.values(), other] : [...groups.values()]
}

/**
 * consult: consult mode; serviceType: the opening tab; games(): the catalogue;
 * selfService(): the order policy's homeSelfService; quotes: { packageTemplates, returnCs,
 * createRequirement }; dispatch: { create }; ask({ title, message, confirmText, cancelText })
 * -> boolean; notify; makeRequestId.
 */
export function useDispatchOrderCreate({
  consult = false,
  serviceType = 'COMPANION',
  games,
  selfService,
  quotes,
  dispatch,
  ask,
  notify,
  makeRequestId = () => newRequestUuid(),
}) {
  const choice = reactive({ serviceType: serviceType === 'COACHING' ? 'COACHING' : 'COMPANION', gameId: '', zoneId: '', templateId: '' })
  const form = reactive({ schedule: '', note: '' })
  const step = ref(1)
  const templates = shallowRef([])
  const templatesLoading = ref(false)
  const templatesError = ref('')
  const creating = ref(false)
  const created = shallowRef(null) // { orderId, order }
  const returnStaff = shallowRef(null)
  const preference = ref(CsPreference.RETURN)
  let requestId = ''
  let templateAsk = 0
  let staffAsk = 0

  const game = computed(() => games().find((entry) => entry.id === choice.gameId) ?? null)
  const zones = computed(() => game.value?.zones ?? [])
  const zoneTemplates = computed(() =>
    choice.zoneId || !zones.value.length ? templates.value.filter((item) => !choice.zoneId || offeredIn(item, choice.zoneId)) : [],
  )
  const groups = computed(() => templateGroups(zoneTemplates.value))
  const template = computed(() => zoneTemplates.value.find((item) => item.id === choice.templateId) ?? null)
  const companion = computed(() => choice.serviceType === 'COMPANION')
  const steps = computed(() => dispatchSteps({ consult, selfService: selfService() }))
  const emptyText = computed(() => {
    if (templatesLoading.value || templatesError.value || !choice.gameId) return ''
    if (!templates.value.length) return DispatchText.noTemplates
    if (choice.zoneId && !zoneTemplates.value.length) return DispatchText.noZoneTemplates
    return ''
  })
  const buttonText = computed(() => (created.value ? '继续支付' : '创建并支付'))

  // A new choice is a new order (or a new consultation).
  watch(
    () => [choice.serviceType, choice.gameId, choice.zoneId, choice.templateId, form.schedule, form.note, preference.value],
    () => {
      requestId = ''
      created.value = null
    },
  )

  async function loadTemplates() {
    const mine = ++templateAsk
    templates.value = []
    templatesError.value = ''
    if (!choice.gameId || consult) return
    templatesLoading.value = true
    try {
      const list = await quotes.packageTemplates({ gameId: choice.gameId, serviceType: choice.serviceType })
      if (mine !== templateAsk) return
      templates.value = list
      const offered = zoneTemplates.value
      if (offered.length === 1) choice.templateId = offered[0].id
    } catch (error) {
      if (mine === templateAsk) templatesError.value = errorMessage(error, '获取平台套餐失败')
    } finally {
      if (mine === templateAsk) templatesLoading.value = false
    }
  }

  async function loadReturnStaff() {
    const mine = ++staffAsk
    returnStaff.value = null
    preference.value = CsPreference.RETURN
    if (!consult || !choice.gameId) return
    try {
      const found = await quotes.returnCs({ gameId: choice.gameId, serviceType: choice.serviceType })
      if (mine !== staffAsk) return
      returnStaff.value = found
      if (found && !found.available) preference.value = CsPreference.OTHER
    } catch {
      // no return staff shown: a new one is assigned
    }
  }

  function chooseGame(gameId) {
    if (choice.gameId === gameId && templates.value.length) return
    choice.gameId = gameId
    const list = zones.value
    choice.zoneId = list.length === 1 ? list[0].id : ''
    choice.templateId = ''
    step.value = 1
    void loadTemplates()
    void loadReturnStaff()
  }

  function chooseServiceType(type) {
    if (choice.serviceType === type) return
    choice.serviceType = type
    choice.templateId = ''
    step.value = 1
    void loadTemplates()
    void loadReturnStaff()
  }

  function chooseZone(zoneId) {
    choice.zoneId = zoneId
    const offered = zoneTemplates.value
    if (!offered.some((item) => item.id === choice.templateId)) choice.templateId = offered.length === 1 ? offered[0].id : ''
  }

  // A single game is chosen by itself.
  function gamesLoaded() {
    const list = games()
    if (list.length === 1 && !choice.gameId) chooseGame(list[0].id)
  }

  function next() {
    if (!choice.gameId) return notify.warning(DispatchText.gameMissing)
    if (zones.value.length && !choice.zoneId) return notify.warning(DispatchText.zoneMissing)
    if (!template.value) return notify.warning(DispatchText.packageMissing)
    step.value = 2
  }

  // Answers the created order ({ orderId, order }), or null.
  async function create() {
    if (creating.value) return null
    if (created.value) return created.value
    creating.value = true
    requestId ||= makeRequestId()
    try {
      created.value = await dispatch.create({
        gameId: choice.gameId,
        serviceType: choice.serviceType,
        zoneId: choice.zoneId,
        packageTemplateId: template.value.id,
        scheduleText: companion.value ? form.schedule.trim() : '',
        buyerNote: form.note.trim(),
        requestId,
      })
      return created.value
    } catch (error) {
      notify.error(errorMessage(error, DispatchText.createFailed))
      return null
    } finally {
      creating.value = false
    }
  }

  // The consultation: answers the consultation quote, or null. Under "OTHER", a refusal
  // 4092 (only the previous staff member is online) offers to go back to them.
  async function contact() {
    if (creating.value) return null
    if (!choice.gameId) {
      notify.warning(DispatchText.gameMissing)
      return null
    }
    creating.value = true
    requestId ||= makeRequestId()
    try {
      return await quotes.createRequirement({
        gameId: choice.gameId,
        serviceType: choice.serviceType,
        requirement: '',
        requestId,
        csPreference: preference.value,
      })
    } catch (error) {
      if (error?.code === ONLY_RETURN_ONLINE && preference.value === CsPreference.OTHER) {
        creating.value = false
        const name = returnStaff.value?.nickname || '订单客服'
        const back = await ask({
          title: '换不了别的客服',
          message: `目前只有上次为你服务的客服「${name}」在线，要不要找她？`,
          confirmText: '找她',
          cancelText: '稍后再说',
        })
        if (!back) return null
        preference.value = CsPreference.RETURN
        requestId = ''
        return contact()
      }
      notify.error(errorMessage(error, DispatchText.contactFailed))
      return null
    } finally {
      creating.value = false
    }
  }

  return {
    choice,
    form,
    step,
    templates,
    templatesLoading,
    templatesError,
    zones,
    groups,
    template,
    companion,
    steps,
    emptyText,
    creating,
    created,
    buttonText,
    returnStaff,
    preference,
    chooseGame,
    chooseServiceType,
    chooseZone,
    gamesLoaded,
    loadTemplates,
    next,
    create,
    contact,
  }
}
