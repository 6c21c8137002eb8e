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
  }
}
