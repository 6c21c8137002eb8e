// Ordering from the market is refused in youth mode and for staff accounts; the user is
// told why.
import { toast } from '../../../app/ui/toast.js'
import { staffCapabilitiesStore } from '../../workspace/index.js'
import { YouthAction, youthModeGuard } from '../../youth/index.js'

export const STAFF_ORDER_REFUSAL = '平台客服账号不能下单，请使用个人账号'

export function orderRefused({ guard = youthModeGuard, staff = () => staffCapabilitiesStore.state.staff === true, notify = toast } = {}) {
  if (guard.blocks(YouthAction.placeOrder)) return true
  if (staff()) {
    notify.warning(STAFF_ORDER_REFUSAL)
    return true
  }
  return false
}
