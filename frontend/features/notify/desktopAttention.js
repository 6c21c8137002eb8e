// The desktop's signs of unread messages, cleared when a sign-in ends: the tray's unread
// count, the attention items with the blinking icon and the popup beside the tray and,
// on macOS, the Dock badge. All at once and best effort: a failure leaves that sign as it was.
import { isDesktopShell } from '../../app/bridge/index.js'
import { runtimePlatform } from '../../app/platform.js'
import { setMacosDockBadge } from '../../app/shell.js'
import { desktopMessageAttentionService } from './desktopMessageAttentionService.js'

export async function clearDesktopAttention(service = desktopMessageAttentionService) {
  if (!isDesktopShell()) return
  const steps = [() => service.syncTopBarUnread(0), () => service.clearWindowsAttention()]
  if (runtimePlatform() === 'macos') steps.push(() => setMacosDockBadge(0))
  await Promise.allSettled(steps.map((step) => Promise.resolve().then(step)))
}
