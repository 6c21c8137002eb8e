// The split sheet's behaviour: the order and its plan, planning the parts, and the
// operations on the plan (create, share, reclaim, cancel, "再分出一份"), one at a time.
// Every operation reloads the order quietly afterwards, success or failure, so a stale
// version or plan is replaced by what the service holds.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../../api/envelope.js'
import { SERVICE_ORDERS_CHANGED_EVENT, raisePageEvent } from '../../../../app/events.js'
import { useRecord } from '../../../../shared/composables/useRecord.js'
import { formatIncomeCents } from '../../../../shared/format/money.js'
import {
  PLAN_INVALID,
  SplitSlotStatus,
  canCancelPlan,
  checkExtraShare,
  checkPlan,
  defaultShares,
  estimateText,
  extraShareRange,
  legendOf,
  partChoices,
  percentText,
  reclaimQuestion,
  shareEstimates,
  shareInputText,
  splitCaption,
} from '../orderSplits.js'

export const SplitText = Object.freeze({
  notSplittable: '这张订单不能拆分',
  notSplittableNote: '这类订单不支持拆分。',
  loadFailed: '暂时无法加载',
  created: '已拆分，请把每一份分享给对应的大神',
  reclaimed: '已收回',
  cancelQuestion: {
    title: '取消拆分',
    message: '所有分份都会收回，已邀请的大神会收到通知，订单回到由你一个人完成。确定取消？',
    confirmText: '确定',
    danger: true,
  },
  cancelled: '已取消拆分',
  ownerTooSmall: '你自己剩下的比例不够再分了',
  added: '已分出一份，请分享给接手的大神',
  failed: '操作失败',
})

export const shareSuccessText = (name, cardSent) => (cardSent ? `已分享给 ${name}，对方会在私聊收到卡片` : `已通知 ${name}（私聊卡片因拉黑关系未发出）`)

/**
 * orderId(): the sheet's order id; orders: { serviceOrderDetail }; splits: the split
 * repository; publicUserIdOf(chatUserId): the invitee's public id; confirmDialog:
 * { confirm, input }; toast: { success, error, info }.
 */
export function useOrderSplit({ orderId, orders, splits, publicUserIdOf = async (id) => id, confirmDialog, toast }) {
  const record = useRecord(() => orders.serviceOrderDetail(orderId()), { fallback: SplitText.loadFailed })
  const { data: order, loading, error } = record
  const busy = ref('')
  const parts = ref(2)
  const shares = ref(defaultShares(2).map(String))

  const plan = computed(() => order.value?.split ?? null)
  const planning = computed(() => Boolean(plan.value) && plan.value.slots.length === 0)
  const incomeCents = computed(() => order.value?.providerIncomeCents ?? 0)
  const choices = computed(() => partChoices(plan.value?.maxParts ?? 0))
  const check = computed(() => checkPlan(shares.value))

  // Basis points of the other parts: the typed shares while planning, else the slots.
  const partsBp = computed(() => {
    if (!plan.value) return []
    if (planning.value) return check.value.shares.map((value) => (Number.isFinite(value) ? value * 100 : 0))
    return plan.value.slots.map((slot) => slot.percentBp)
  })
  const ownerBp = computed(() => (planning.value ? Math.max(0, check.value.ownerPercent) * 100 : (plan.value?.ownerPercentBp ?? 0)))
  const estimates = computed(() => shareEstimates(incomeCents.value, partsBp.value))
  const legend = computed(() => {
    const slots = planning.value ? null : (plan.value?.slots ?? [])
    return legendOf(ownerBp.value, partsBp.value, slots ? (index) => `第 ${slots[index].slotNo} 份` : undefined)
  })
  const caption = computed(() => (plan.value ? splitCaption(plan.value, planning.value ? check.value : null) : ''))
  const income = computed(() => formatIncomeCents(incomeCents.value))
  const slotRows = computed(() =>
    (plan.value?.slots ?? []).map((slot, index) => ({
      slot,
      estimate: estimateText(slot.amountCents ?? estimates.value.shares[index]),
      percent: percentText(slot.percentBp),
      accepted: slot.status === SplitSlotStatus.ACCEPTED,
    })),
  )
  const cancellable = computed(() => Boolean(plan.value) && canCancelPlan(plan.value))

  function resetPlanning(count) {
    parts.value = count
    shares.value = defaultShares(count).map(String)
  }

  // Only the newest load applies; a quiet one keeps what is shown while it runs.
  async function load({ quiet = false } = {}) {
    const wasPlanning = planning.value
    if (!(await (quiet ? record.refresh() : record.load()))) return
    if (!wasPlanning && planning.value) resetPlanning(choices.value[0] ?? 2)
  }

  const setParts = (count) => resetPlanning(count)
  function setShare(index, typed) {
    const next = [...shares.value]
    next[index] = shareInputText(typed)
    shares.value = next
  }

  function changed() {
    raisePageEvent(SERVICE_ORDERS_CHANGED_EVENT, { orderId: order.value?.id })
  }

  // One operation at a time; `work` returns the success text. Answers whether it ran through.
  async function operate(name, work) {
    if (busy.value || !order.value) return false
    busy.value = name
    try {
      const success = await work()
      if (success) toast.success(success)
      changed()
      return true
    } catch (failure) {
      toast.error(errorMessage(failure, SplitText.failed))
      return false
    } finally {
      busy.value = ''
      await load({ quiet: true })
    }
  }

  function create() {
    if (!check.value.valid) {
      toast.error(PLAN_INVALID)
      return Promise.resolve(false)
    }
    return operate('create', async () => {
      await splits.create(order.value.id, { version: order.value.version, percents: check.value.shares })
      return SplitText.created
    })
  }

  async function share(slot, conversation) {
    return operate('share', async () => {
      const invitee = await publicUserIdOf(conversation.userId)
      const answer = await splits.share(order.value.id, slot.slotNo, invitee)
      return shareSuccessText(answer.invitee.nickname || conversation.title || conversation.userId, answer.cardSent)
    })
  }

  async function reclaim(slot) {
    if (busy.value) return false
    if (!(await confirmDialog.confirm(reclaimQuestion(slot)))) return false
    return operate('reclaim', async () => {
      await splits.reclaim(order.value.id, slot.slotNo)
      return SplitText.reclaimed
    })
  }

  async function cancelPlan() {
    if (busy.value) return false
    if (!(await confirmDialog.confirm(SplitText.cancelQuestion))) return false
    return operate('cancel', async () => {
      await splits.cancel(order.value.id)
      return SplitText.cancelled
    })
  }

  async function addSlot() {
    if (busy.value || !plan.value) return false
    const range = extraShareRange(plan.value.ownerPercentBp)
    if (range.max < range.min) {
      toast.info(SplitText.ownerTooSmall)
      return false
    }
    const typed = await confirmDialog.input({
      title: '再分出一份',
      message: `你现在拿 ${percentText(plan.value.ownerPercentBp)}，分出去的比例从你这里扣。`,
      placeholder: `填写这一份的比例，1~${range.max}`,
      maxLength: 2,
    })
    if (typed === null) return false
    const percent = checkExtraShare(typed, range)
    if (percent === null) {
      toast.error(`比例需在 1%~${range.max}% 之间`)
      return false
    }
    return operate('add', async () => {
      await splits.addSlot(order.value.id, { version: order.value.version, percent })
      return SplitText.added
    })
  }

  return {
    order,
    plan,
    loading,
    error,
    busy,
    parts,
    shares,
    planning,
    choices,
    check,
    estimates,
    legend,
    caption,
    income,
    slotRows,
    cancellable,
    load,
    setParts,
    setShare,
    create,
    share,
    reclaim,
    cancelPlan,
    addSlot,
  }
}
