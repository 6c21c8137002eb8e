/*
 * The check features make before an action closed to minors, and the forced-mode notice
 * and daily invitation the workspace shows when they are due. The server refuses those
 * actions as well; this only spares the user a request that cannot succeed.
 */
import { toast } from '../../app/ui/toast.js'
import { youthModeHostBridge } from './youthModeHostBridge.js'
import { youthModeService } from './youthModeService.js'
import { YouthTexts } from './youthTexts.js'

// The action names features pass to `blocks`.
export const YouthAction = Object.freeze({
  publishMoment: '发布动态',
  search: '搜索',
  browseCommunityGroups: '浏览社区群聊',
  openMiniProgram: '打开小程序',
  placeOrder: '下单',
  buyMembership: '开通权益',
  applyProvider: '申请成为大神',
  sendGift: '送礼',
})

export const PASSWORD_SET_TEXT = '监护密码已设置'

export function createYouthModeGuard({ service = youthModeService, bridge = youthModeHostBridge, notify = toast } = {}) {
  async function showForcedNotice() {
    service.markForcedNoticeShown()
    if (!(await bridge.showPrompt('forced'))) return
    if (service.status.value.passwordSet) {
      bridge.openPage()
      return
    }
    if (await bridge.openPasswordSetup()) notify.success(PASSWORD_SET_TEXT)
  }

  return {
    get restricted() {
      return service.restricted.value
    },
    blocks(action) {
      if (!service.restricted.value) return false
      notify.warning(`${YouthTexts.featureBlocked}${action}`)
      return true
    },
    blocksWithdraw() {
      if (!service.status.value.forced) return false
      notify.warning(YouthTexts.withdrawBlocked)
      return true
    },
    async maybeShowDailyPrompt() {
      if (!service.shouldShowDailyPrompt()) return
      service.markDailyPromptShown()
      if (await bridge.showPrompt('daily')) bridge.openPage()
    },
    async maybeShowForcedNotice() {
      if (service.shouldShowForcedNotice()) await showForcedNotice()
    },
    showForcedNotice,
    // A passed real-name check turns youth mode on for a minor: the mirror reloads, and
    // the forced notice shows when it was turned on just now.
    async afterRealNameCheck() {
      const wasForced = service.status.value.forced
      try {
        await service.load()
      } catch {
        return
      }
      if (!wasForced && service.status.value.forced) await showForcedNotice()
    },
  }
}

export const youthModeGuard = createYouthModeGuard()
