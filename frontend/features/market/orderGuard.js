// Ordering is closed in youth mode and to staff accounts; each refusal says why. The one
// place that decides it for the market's entries, the profile and the order sheets.
import { toast } from '../../app/ui/toast.js'
import { staffCapabilitiesStore } from '../../session/roles/roleStores.js'
import { YouthAction, youthModeGuard } from '../../session/youthMode/youthModeGuard.js'

export const STAFF_ORDER_REFUSED = '平台客服账号不能下单，请使用个人账号'

export function createOrderGuard({ youth = youthModeGuard, staff = staffCapabilitiesStore, notify = toast } = {}) {
  return {
    // True when the order must not go on.
    blocks() {
      if (youth.blocks(YouthAction.placeOrder)) return true
      if (staff.isStaff) {
        notify.warning(STAFF_ORDER_REFUSED)
        return true
      }
      return false
    },
  }
}

export const orderGuard = createOrderGuard()
