// Ordering from a provider: the packages as directions (one per game and service type),
// the zones the direction offers, the package groups in the chosen zone, the form, and
// create-then-pay. The create request id stays while the choice stays, so a repeated
// press after a lost answer cannot make a second order.
import { computed, reactive, ref, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { formatBeanCents } from '../../../shared/format/money.js'
import { serviceTypeLabel } from '../../../shared/format/serviceTypes.js'
import { newRequestUuid } from '../../../session/requestIds.js'
import { groupPackages } from '../../market/index.js'
import { packageZones } from '../../../session/gameCatalog.js'

export const MAX_SCHEDULE = 40
export const MAX_NOTE = 200

export const CreateText = Object.freeze({
  loadFailed: '获取大神信息失败',
  noPackages: '暂无可下单套餐',
  noPackagesNote: '可先收藏，稍后再来',
  chooseZoneFirst: '请先选择区服，再选套餐',
  zoneMissing: '请选择区服',
  packageMissing: '请选择服务套餐',
  fullTitle: '大神接单已满',
  fullMessage: 'TA 手上的订单已达同时接单上限，要等 TA 完成其他订单后才能接你的单。超时未接单会自动全额退款。',
  fullConfirm: '仍然下单',
  fullCancel: '再看看',
  createFailed: '创建服务订单失败',
  paid: '订单已支付，等待大神接单',
  unpaid: '订单已创建，可在「我买的服务」中继续支付',
})

const TYPE_ORDER = { COMPANION: 0, COACHING: 1 }
const typeRank = (type) => TYPE_ORDER[type] ?? 2
const directionKey = (item) => `${item.gameId}#${item.serviceType}`

/** Directions of the packages, companion first: [{ key, gameId, serviceType, label, packages }]. */
export function orderDirections(packages, games) {
  const sorted = [...packages].sort((a, b) => typeRank(a.serviceType) - typeRank(b.serviceType))
  const byKey = new Map()
  for (const item of sorted) {
    const key = directionKey(item)
    if (!byKey.has(key)) byKey.set(key, { key, gameId: item.gameId, serviceType: item.serviceType, packages: [] })
    byKey.get(key).packages.push(item)
  }
  const directions = [...byKey.values()]
  const several = new Set(directions.map((entry) => entry.gameId)).size > 1
  const gameLabel = (id) => games.find((game) => game.id === id)?.label || id
  return directions.map((entry) => ({
    ...entry,
    label: several ? `${gameLabel(entry.gameId)} · ${serviceTypeLabel(entry.serviceType)}` : serviceTypeLabel(entry.serviceType),
  }))
}

/** The zones any of the direction's packages offers, in catalogue order. */
export function directionZones(direction, games) {
  if (!direction) return []
  const ids = new Set(direction.packages.flatMap((item) => packageZones(games, item).map((zone) => zone.id)))
  const game = games.find((entry) => entry.id === direction.gameId)
  return (game?.zones ?? []).filter((zone) => ids.has(zone.id))
}

/** Package groups of the direction offered in the zone, as the profile groups them: [{ id, name, packages }]. */
export function packageGroups(direction, zoneId) {
  if (!direction || !zoneId) return []
  return groupPackages(direction.packages.filter((item) => item.zoneIds.includes(zoneId)))
}

export const createBody = ({ pkg, zoneId, note, schedule, requestId }) => ({
  authorizationId: pkg.authorizationId,
  zoneId: zoneId || null,
  packageTemplateId: pkg.packageTemplateId,
  quantity: 1,
  buyerNote: note.trim(),
  durationText: '',
  scheduleText: schedule.trim(),
  requestId,
})

/**
 * provider(): the provider record; games(): the game catalogue; request: { packageTemplateId,
 * zoneId } from the opener; dispatch: { createDirect, pay }; ask({ title, message,
 * confirmText, cancelText }) -> boolean; notify; makeRequestId.
 */
export function useProviderOrderCreate({ provider, games, request, dispatch, ask, notify, makeRequestId = () => newRequestUuid() }) {
  const directions = computed(() => orderDirections(provider()?.packages ?? [], games()))
  const choice = reactive({ directionKey: '', zoneId: '', packageTemplateId: '' })
  const form = reactive({ schedule: '', note: '' })
  const creating = ref(false)
  const created = ref(null) // the unpaid order: { orderId, order }
  let requestId = ''

  const direction = computed(() => directions.value.find((entry) => entry.key === choice.directionKey) ?? null)
  const zones = computed(() => directionZones(direction.value, games()))
  const groups = computed(() => packageGroups(direction.value, choice.zoneId))
  const pkg = computed(() => groups.value.flatMap((group) => group.packages).find((item) => item.packageTemplateId === choice.packageTemplateId) ?? null)
  const companion = computed(() => direction.value?.serviceType === 'COMPANION')
  const footer = computed(() => (pkg.value ? `${pkg.value.packageName} · 应付 ${formatBeanCents(pkg.value.priceCents ?? 0)}` : CreateText.packageMissing))
  const buttonText = computed(() => (created.value ? '继续支付' : '创建并支付'))

  // A new choice is a new order.
  watch(
    () => [choice.directionKey, choice.zoneId, choice.packageTemplateId, form.schedule, form.note],
    () => {
      requestId = ''
      created.value = null
    },
  )

  function chooseDirection(key) {
    const entry = directions.value.find((item) => item.key === key)
    if (!entry) return
    choice.directionKey = key
    const offered = directionZones(entry, games())
    if (!offered.some((zone) => zone.id === choice.zoneId)) choice.zoneId = offered.length === 1 ? offered[0].id : ''
    if (!entry.packages.some((item) => item.packageTemplateId === choice.packageTemplateId)) choice.packageTemplateId = ''
  }

  function chooseZone(zoneId) {
    choice.zoneId = zoneId
    if (!packageGroups(direction.value, zoneId).some((group) => group.packages.some((item) => item.packageTemplateId === choice.packageTemplateId)))
      choice.packageTemplateId = ''
  }

  // The opener's package (or the only one) and a zone of it chosen once the provider is known.
  function preselect() {
    const list = directions.value
    if (!list.length) return
    const all = list.flatMap((entry) => entry.packages)
    const wanted = all.find((item) => item.packageTemplateId === String(request.packageTemplateId ?? '')) ?? (all.length === 1 ? all[0] : null)
    const start = wanted ? list.find((entry) => entry.packages.includes(wanted)) : list[0]
    chooseDirection(start.key)
    const initialZone = String(request.zoneId ?? '')
    if (initialZone && zones.value.some((zone) => zone.id === initialZone)) choice.zoneId = initialZone
    if (wanted) {
      const offered = packageZones(games(), wanted)
      // The pressed package shows chosen at once: without a zone asked for, its first zone.
      if (offered.length === 1 || (!choice.zoneId && offered.length > 0)) choice.zoneId = offered[0].id
      if (!choice.zoneId || wanted.zoneIds.includes(choice.zoneId)) choice.packageTemplateId = wanted.packageTemplateId
    }
  }

  // Answers the created order ({ orderId, order }), or null.
  async function create() {
    if (creating.value) return null
    if (created.value) return created.value
    if (!choice.zoneId) {
      notify.warning(CreateText.zoneMissing)
      return null
    }
    if (!pkg.value) {
      notify.warning(CreateText.packageMissing)
      return null
    }
    if (provider()?.orderFull) {
      const go = await ask({
        title: CreateText.fullTitle,
        message: CreateText.fullMessage,
        confirmText: CreateText.fullConfirm,
        cancelText: CreateText.fullCancel,
      })
      if (!go) return null
    }
    creating.value = true
    requestId ||= makeRequestId()
    try {
      const order = await dispatch.createDirect(createBody({ pkg: pkg.value, zoneId: choice.zoneId, note: form.note, schedule: form.schedule, requestId }))
      created.value = order
      return order
    } catch (error) {
      notify.error(errorMessage(error, CreateText.createFailed))
      return null
    } finally {
      creating.value = false
    }
  }

  return {
    directions,
    direction,
    zones,
    groups,
    pkg,
    companion,
    choice,
    form,
    creating,
    created,
    footer,
    buttonText,
    chooseDirection,
    chooseZone,
    preselect,
    create,
  }
}
