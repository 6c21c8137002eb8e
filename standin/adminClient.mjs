// Calls the stand-in's admin API (/__admin/) over HTTP, for tests and demo scripts.
// Each method answers the envelope's data and throws on anything but code 200.
export function createAdminClient(origin) {
  async function call(method, path, body) {
    const response = await fetch(`${origin}/__admin/${path}`, {
      method,
      ...(body === undefined ? {} : { headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }),
    })
    const envelope = await response.json().catch(() => null)
    if (!response.ok || envelope?.code !== 200) {
      throw new Error(`standin admin ${path}: HTTP ${response.status} ${envelope ? `${envelope.code} ${envelope.msg}` : '(no envelope)'}`)
    }
    return envelope.data
  }
  return {
    reset: () => call('POST', 'reset'),
    seed: (data) => call('POST', 'seed', data),
    state: () => call('GET', 'state'),
    shiftClock: (ms) => call('POST', 'clock', { ms }),
    // fault: { status?, code?, msg?, delayMs? }, or null to switch the route's failure off.
    setFault: (route, fault) => call('POST', 'faults', { route, fault }),
    setUnauthorizedStatus: (status) => call('POST', 'auth', { unauthorizedStatus: status }),
    expireAccessTokens: () => call('POST', 'expire-access-tokens'),
    revokeRefreshTokens: () => call('POST', 'revoke-refresh-tokens'),
    stats: () => call('GET', 'stats'),
    resetStats: () => call('POST', 'reset-stats'),
    // SMS codes as the phone receives them: the live code of a number for a purpose
    // ({ code, expiresAt } or null), or one sent as the gateway would.
    sms: {
      code: (phonenumber, type) => call('GET', `sms-codes?${new URLSearchParams({ phonenumber, type })}`),
      send: (phonenumber, type) => call('POST', 'sms-codes', { phonenumber, type }),
    },
    // groups: { features?, verifyPolicy?, contact?, update? }, each changed member by member.
    setAppSettings: (groups) => call('POST', 'app-settings', groups),
    // values: { wallet?: { walletStatus?, kycStatus?, realName?, rejectReason?, kycPhotoRequired? },
    //           cancel?: { status: 'approved' | 'rejected', auditNote? } }
    setAccountSecurity: (username, values) => call('POST', 'account-security', { username, ...values }),
    // values: { status?: 'submitted' | 'processing' | 'closed', reply? }
    replyFeedback: (id, values) => call('POST', 'feedback/reply', { id, ...values }),
    chat: {
      addUsers: (users) => call('POST', 'chat/users', { users }),
      createGroup: (group) => call('POST', 'chat/groups', group),
      // Sends `message` as `from`, whoever that is, past membership and mute checks.
      inject: (from, message) => call('POST', 'chat/messages', { from, message }),
      // ttlSeconds may be negative: an already expired signature.
      sig: (userID, ttlSeconds) => call('POST', 'chat/sig', { userID, ...(ttlSeconds === undefined ? {} : { ttlSeconds }) }),
      relation: (userID, kind, userIDList, isAdd = true) => call('POST', 'chat/relations', { userID, kind, userIDList, isAdd }),
      setRemark: (userID, peerID, remark) => call('POST', 'chat/remark', { userID, peerID, remark }),
      // failure: { code, message? } makes every call of op fail; null switches it off.
      setSwitch: (op, failure) => call('POST', 'chat/switches', { op, failure }),
      // rules: { nonMutualOneMessage? }
      setRules: (rules) => call('POST', 'chat/rules', rules),
      drop: (userID) => call('POST', 'chat/drop', { userID }),
      state: () => call('GET', 'chat/state'),
    },
  }
}
