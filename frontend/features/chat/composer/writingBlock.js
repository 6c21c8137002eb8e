// Why the composer may not write in a conversation, or "" when it may.
export const BLOCK_TEXTS = Object.freeze({
  official: '官方账号仅用于发送通知，无法回复',
  dismissed: '群聊已解散或你已被移出，无法发送消息',
  mutedAll: '当前群已开启全员禁言',
  muted: '你已被禁言，暂时无法发言',
  blocked: '你已将对方加入黑名单',
})

// A mute time counts as running: above 10^12 as milliseconds after now, above 10^9 as
// seconds after now, any other positive value always.
export function isMuteRunning(value, now = Date.now()) {
  const time = Number(value)
  if (!Number.isFinite(time) || time <= 0) return false
  if (time > 1e12) return time > now
  if (time > 1e9) return time * 1000 > now
  return true
}

/**
 * facts: kind "c2c"|"group", official (c2c peer is the official account), dismissed (a
 * dismissal notice is among the messages), muteAllMembers, role, selfMuteTime, peerBlocked.
 */
export function writingBlockReason(facts, now = Date.now()) {
  if (!facts) return ''
  if (facts.kind === 'c2c') {
    if (facts.official) return BLOCK_TEXTS.official
    if (facts.peerBlocked) return BLOCK_TEXTS.blocked
    return ''
  }
  if (facts.dismissed) return BLOCK_TEXTS.dismissed
  if (facts.muteAllMembers && !/owner|admin/i.test(String(facts.role ?? ''))) return BLOCK_TEXTS.mutedAll
  if (isMuteRunning(facts.selfMuteTime, now)) return BLOCK_TEXTS.muted
  return ''
}
