// The desktop's signs of unread messages, cleared when a sign-in ends: the tray's unread
// count, its blinking icon, the message popup beside the tray and, on macOS, the Dock
// badge. All at once and best effort: a failure leaves that sign as it was.
import { getWindowByLabel, isDesktopShell } from '../../app/bridge/index.js'
import { runtimePlatform } from '../../app/platform.js'
import { setMacosDockBadge, setMainTrayIconVisible, setMainTrayUnreadCount } from '../../app/shell.js'

export const MESSAGE_ATTENTION_POPUP_LABEL = 'message-attention-popup'

export async function clearDesktopAttention() {
  if (!isDesktopShell()) return
  const steps = [
    () => setMainTrayUnreadCount(0),
    // A blink may have left the icon without its image.
    () => setMainTrayIconVisible(true),
    async () => (await getWindowByLabel(MESSAGE_ATTENTION_POPUP_LABEL))?.hide(),
  ]
  if (runtimePlatform() === 'macos') steps.push(() => setMacosDockBadge(0))
  await Promise.allSettled(steps.map((step) => Promise.resolve().then(step)))
}
