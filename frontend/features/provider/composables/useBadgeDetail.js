// The detail dialog's one action and what it does: cancel the application in review,
// manage the certified photos, wear or take off, apply. The server decides the worn
// limit; its refusal is shown like any failure.
import { ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { BadgeFallback } from '../badgeLists.js'
import { canApply, isAvatar, isOwned, isPending, isWearable, isWorn } from '../badgeRules.js'

export const WEAR_NOTE = '最多佩戴 3 个，展示在大神卡片、主页和收藏列表中；都不佩戴时自动展示'

// The first action that holds: { kind, text, disabled }, or null.
export function detailAction(item) {
  if (isPending(item)) return { kind: 'cancel', text: '取消申请', disabled: false }
  if (isAvatar(item) && isOwned(item) && canApply(item)) return { kind: 'apply', text: '管理认证照片', disabled: false }
  if (isWearable(item)) return isWorn(item) ? { kind: 'unwear', text: '取消佩戴', disabled: false } : { kind: 'wear', text: '佩戴', disabled: false }
  if (canApply(item)) return { kind: 'apply', text: '申请这枚勋章', disabled: false }
  if (item.requiresServiceType && !isOwned(item)) return { kind: 'unavailable', text: '暂不可申请', disabled: true }
  return null
}

// Shown when a service-bound badge may not be applied for.
export const unavailableReason = (item) =>
  item.requiresServiceType && !isOwned(item) && !isPending(item) && !item.serviceEligible ? item.ineligibilityReason || '当前账号暂不具备对应服务资格' : ''

export const CANCEL_QUESTION = Object.freeze({
  title: '取消这次申请？',
  message: '取消后，已提交的资料不会保留；如需重新申请，请再次填写。',
  confirmText: '确认取消',
  cancelText: '继续等待',
  danger: true,
})

// `ask(options)` resolves true to go on; `emit(event)` raises close, apply or changed.
export function useBadgeDetail({ item, repository, notify, ask, emit }) {
  const busy = ref(false)

  async function run(work) {
    if (busy.value) return
    busy.value = true
    try {
      await work()
    } finally {
      busy.value = false
    }
  }

  const cancel = () =>
    run(async () => {
      const current = item()
      if (!current.pendingApplicationId || current.pendingApplicationVersion === null) {
        notify.warning('申请状态已变化，请返回刷新后重试')
        return
      }
      if (!(await ask(CANCEL_QUESTION))) return
      try {
        await repository.cancelApplication(current.pendingApplicationId, current.pendingApplicationVersion)
      } catch (error) {
        notify.error(errorMessage(error, BadgeFallback.cancel))
        return
      }
      notify.success('申请已取消')
      emit('changed')
      emit('close')
    })

  const wear = (worn) =>
    run(async () => {
      try {
        await repository.wear(item().userBadgeId, worn)
      } catch (error) {
        notify.error(errorMessage(error, worn ? BadgeFallback.wear : BadgeFallback.unwear))
        return
      }
      notify.success(worn ? '已佩戴，会展示在你的大神卡片和主页上' : '已取消佩戴')
      emit('changed')
    })

  function apply() {
    const current = item()
    if (!canApply(current)) {
      notify.warning(current.ineligibilityReason || '当前状态暂不可申请这枚勋章')
      return
    }
    emit('apply')
  }

  function act() {
    const action = detailAction(item())
    if (!action || action.disabled) return
    if (action.kind === 'cancel') return cancel()
    if (action.kind === 'wear') return wear(true)
    if (action.kind === 'unwear') return wear(false)
    return apply()
  }

  return { busy, act, cancel }
}
