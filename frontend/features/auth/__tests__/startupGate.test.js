// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createCurrentUser } from '../../../session/currentUser.js'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { GATE_HINTS, createStartupGate } from '../startupGate.js'

// A stored sign-in that may resume: all four credentials, automatic sign-in chosen at a
// password sign-in by the active user.
const RESUMABLE = Object.freeze({
  access_token: 'at-1',
  refresh_token: 'rt-1',
  user_sig: 'sig-1',
  im_user_id: 'im-7',
  last_grant_type: 'frontendPassword',
  auto_login_enabled: '1',
  auto_login_user_id: '7',
  active_user_id: '7',
  user_info_cache: '{"id":"7","nickname":"cached"}',
})

const USER_INFO = Object.freeze({ id: 7, imUserId: 'im-7', nickname: '七号' })

const firstOf = (info, keys) => keys.map((key) => info?.[key]).find((value) => value != null && String(value).trim() !== '') ?? null

/**
 * keys        the stored values
 * lines       answers of the line probe, in order (the last repeats)
 * retry       answers of the retry asker, in order
 * bootstrap   answers of the bootstrap configuration's init, in order (the last repeats)
 * profile     the instance profile; shell: inside the desktop shell
 * userInfo    the server's user record, or an Error it fails with
 * chatInit, chatLogin   the chat service's answers (chatLogin: in order, the last repeats)
 * online      what the browser reports
 */
function setup({
  keys = RESUMABLE,
  lines = [true],
  retry = [],
  bootstrap = [true],
  profile = { id: 'default', isDefault: true },
  shell = true,
  userInfo = USER_INFO,
  chatInit = true,
  chatLogin = [true],
  online = true,
} = {}) {
  const storage = memoryStorage(keys)
  const hints = []
  const answersOf = (list) => {
    let i = 0
    return () => list[Math.min(i++, list.length - 1)]
  }
  const nextLine = answersOf(lines)
  const nextBootstrap = answersOf(bootstrap)
  const nextChatLogin = answersOf(chatLogin)
  const baseUrlManager = {
    available: false,
    initForStartup: vi.fn(async () => (baseUrlManager.available = nextLine())),
  }
  const bootstrapService = { init: vi.fn(async () => nextBootstrap()) }
  const imService = {
    isLoggedIn: false,
    init: vi.fn(async () => (chatInit instanceof Error ? Promise.reject(chatInit) : chatInit)),
    login: vi.fn(async () => (imService.isLoggedIn = nextChatLogin())),
    logout: vi.fn(async () => (imService.isLoggedIn = false)),
  }
  const user = {
    ...createCurrentUser({ storage }),
    fetchUser: vi.fn(async () => {
      if (userInfo instanceof Error) throw userInfo
      return userInfo
    }),
  }
  const authRepository = {
    resolveImUserIdFromUserInfo: (info) => firstOf(info, ['imUserId', 'im_user_id', 'imUid', 'im_uid', 'uid', 'userId', 'id']),
    logout: vi.fn(async () => true),
  }
  const askRetry = vi.fn(answersOf([...retry, false]))
  const deps = {
    storage,
    baseUrlManager,
    bootstrapConfig: () => bootstrapService,
    imService,
    authRepository,
    user,
    ensureImSession: vi.fn(async () => false),
    recordCurrentAccount: vi.fn(),
    clearAccountDirectory: vi.fn(),
    isDesktopShell: () => shell,
    getAppInstanceProfile: vi.fn(async () => profile),
    isOnline: () => online,
    sleep: vi.fn(async () => {}),
    prepareRequests: vi.fn(),
  }
  const gate = createStartupGate(deps)
  const run = () => gate.runStartupGate((hint) => hints.push(hint), askRetry)
  return { gate, run, deps, storage, hints, askRetry, imService, authRepository, bootstrapService, baseUrlManager }
}

const without = (...names) => Object.fromEntries(Object.entries(RESUMABLE).filter(([key]) => !names.includes(key)))

afterEach(() => vi.useRealTimers())

describe('runStartupGate', () => {
  // ended: the stored sign-in was ended (directory, server, chat); kept: nothing was ended.
  it.each([
    ['no line and the retry declined', { lines: [false] }, 'login', 'kept'],
    ['a line after one retry', { lines: [false, true], retry: [true] }, 'home', 'resumed'],
    ['the bootstrap configuration failing three times', { bootstrap: [false] }, 'login', 'kept'],
    ['the bootstrap configuration on the third try', { bootstrap: [false, false, true] }, 'home', 'resumed'],
    ['no access token', { keys: without('access_token') }, 'login', 'ended'],
    ['no refresh token', { keys: without('refresh_token') }, 'login', 'ended'],
    ['no chat signature', { keys: { ...RESUMABLE, user_sig: '  ' } }, 'login', 'ended'],
    ['no chat user id', { keys: without('im_user_id') }, 'login', 'ended'],
    ['another instance profile', { profile: { id: 'instance-2', isDefault: false } }, 'login', 'ended'],
    ['another instance profile outside the shell', { shell: false, profile: { id: 'instance-2', isDefault: false } }, 'home', 'resumed'],
    ['automatic sign-in not chosen', { keys: { ...RESUMABLE, auto_login_enabled: '0' } }, 'login', 'ended'],
    ['an SMS sign-in', { keys: { ...RESUMABLE, last_grant_type: 'frontendSms' } }, 'login', 'ended'],
    ['a scan sign-in', { keys: { ...RESUMABLE, last_grant_type: 'frontendScanLogin' } }, 'login', 'ended'],
    ['an e-mail sign-in', { keys: { ...RESUMABLE, last_grant_type: 'frontendEmail' } }, 'login', 'ended'],
    ['no grant type stored', { keys: without('last_grant_type') }, 'home', 'resumed'],
    ['automatic sign-in of another user', { keys: { ...RESUMABLE, auto_login_user_id: '8' } }, 'login', 'ended'],
    ['no active user', { keys: without('active_user_id', 'auto_login_user_id') }, 'login', 'ended'],
    ['no chat user id in the record', { userInfo: { nickname: 'x' } }, 'login', 'ended'],
    ['a chat service that cannot start', { chatInit: false }, 'login', 'ended'],
    ['the chat refusing the sign-in while online', { chatLogin: [false] }, 'login', 'ended'],
    ['the chat refusing the sign-in while offline', { chatLogin: [false], online: false }, 'home', 'local'],
    ['the user record failing, with a cached record', { userInfo: new Error('network') }, 'home', 'local'],
    ['the user record failing, without a cached record', { userInfo: new Error('network'), keys: without('user_info_cache') }, 'login', 'kept'],
    ['an unexpected failure of a step', { chatInit: new Error('boom') }, 'login', 'kept'],
  ])('%s', async (_, options, result, outcome) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { run, deps, imService, authRepository } = setup(options)
    expect(await run()).toBe(result)
    const ended = outcome === 'ended'
    expect(deps.clearAccountDirectory).toHaveBeenCalledTimes(ended ? 1 : 0)
    expect(authRepository.logout).toHaveBeenCalledTimes(ended ? 1 : 0)
    expect(imService.logout).toHaveBeenCalledTimes(ended ? 1 : 0)
    // Only a sign-in the server and the chat accepted is recorded in the directory.
    expect(deps.recordCurrentAccount).toHaveBeenCalledTimes(outcome === 'resumed' ? 1 : 0)
    vi.restoreAllMocks()
  })

  it('resumes with the hints in order, stores the record and records the account', async () => {
    const { run, storage, hints, imService, deps, baseUrlManager } = setup({ lines: [false, true], retry: [true] })
    expect(await run()).toBe('home')
    expect(hints).toEqual([
      GATE_HINTS.probingLines,
      GATE_HINTS.retryingLines,
      GATE_HINTS.loadingBootstrapConfig,
      GATE_HINTS.verifyingSignIn,
      GATE_HINTS.connectingChat,
    ])
    expect(baseUrlManager.initForStartup).toHaveBeenCalledTimes(2)
    expect(JSON.parse(storage.get('user_info_cache'))).toEqual(USER_INFO)
    expect(storage.get('active_user_id')).toBe('7')
    expect(imService.login).toHaveBeenCalledWith('im-7', 'sig-1')
    expect(deps.recordCurrentAccount).toHaveBeenCalledWith(USER_INFO)
  })

  // The bootstrap load's request keys are wrapped while the first probe is on the wire,
  // not after it answered; a failure there changes nothing.
  it.each([
    ['the first probe answering', { lines: [true] }, 'home', null],
    ['a retried probe', { lines: [false, true], retry: [true] }, 'home', null],
    ['a preparation that throws', { lines: [true] }, 'home', new Error('no key')],
  ])('readies the next requests once, during %s', async (_, options, result, failure) => {
    const order = []
    const { run, deps, baseUrlManager, bootstrapService } = setup(options)
    const probe = baseUrlManager.initForStartup.getMockImplementation()
    baseUrlManager.initForStartup.mockImplementation(async () => {
      order.push('probe sent')
      await new Promise((resolve) => setTimeout(resolve, 0))
      order.push('probe answered')
      return probe()
    })
    deps.prepareRequests.mockImplementation(() => {
      order.push('prepared')
      if (failure) throw failure
    })
    bootstrapService.init.mockImplementation(async () => order.push('bootstrap') > 0)
    expect(await run()).toBe(result)
    expect(order.slice(0, 4)).toEqual(['probe sent', 'prepared', 'probe answered', options.retry ? 'probe sent' : 'bootstrap'])
    expect(deps.prepareRequests).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a missing credential', { keys: without('user_sig') }, 'login', ['probe', 'certain', 'bootstrap']],
    ['a missing credential and a failing bootstrap load', { keys: without('access_token'), bootstrap: [false] }, 'login', ['probe', 'certain', 'bootstrap']],
    ['no line', { keys: without('user_sig'), lines: [false] }, 'login', ['probe']],
    ['every credential', {}, 'home', ['probe', 'bootstrap']],
  ])('tells the caller the sign-in view is certain before the bootstrap load, with %s', async (_, options, result, expected) => {
    const order = []
    const { gate, baseUrlManager, bootstrapService, askRetry } = setup(options)
    const probe = baseUrlManager.initForStartup.getMockImplementation()
    baseUrlManager.initForStartup.mockImplementation(async () => order.push('probe') && probe())
    const bootstrap = bootstrapService.init.getMockImplementation()
    bootstrapService.init.mockImplementation(async () => (order.push('bootstrap'), bootstrap()))
    expect(
      await gate.runStartupGate(
        () => {},
        askRetry,
        () => order.push('certain'),
      ),
    ).toBe(result)
    expect([...new Set(order)]).toEqual(expected)
    expect(order.filter((step) => step === 'certain')).toHaveLength(expected.includes('certain') ? 1 : 0)
  })

  it('carries on when the caller fails on hearing the sign-in view is certain', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { gate, askRetry } = setup({ keys: without('im_user_id') })
    expect(
      await gate.runStartupGate(
        () => {},
        askRetry,
        () => {
          throw new Error('no view')
        },
      ),
    ).toBe('login')
  })

  it('asks again after every failed probe, and skips the probe when a line is known', async () => {
    const declined = setup({ lines: [false], retry: [true, true] })
    expect(await declined.run()).toBe('login')
    expect(declined.askRetry).toHaveBeenCalledTimes(3)
    expect(declined.baseUrlManager.initForStartup).toHaveBeenCalledTimes(3)

    const known = setup()
    known.baseUrlManager.available = true
    await known.run()
    expect(known.baseUrlManager.initForStartup).not.toHaveBeenCalled()
    expect(known.hints[0]).toBe(GATE_HINTS.loadingBootstrapConfig)
  })

  it('tries the bootstrap configuration three times, 350 ms apart, also after the last', async () => {
    const { run, deps, bootstrapService, storage } = setup({ bootstrap: [false] })
    await run()
    expect(bootstrapService.init).toHaveBeenCalledTimes(3)
    expect(deps.sleep.mock.calls).toEqual([[350], [350], [350]])
    expect(storage.get('access_token')).toBe('at-1')
  })

  it('ends a sign-in without credentials only in the directory', async () => {
    const { run, deps, authRepository, imService } = setup({ keys: { auto_login_enabled: '1' } })
    expect(await run()).toBe('login')
    expect(deps.clearAccountDirectory).toHaveBeenCalledTimes(1)
    expect(authRepository.logout).not.toHaveBeenCalled()
    expect(imService.logout).not.toHaveBeenCalled()
  })
})

describe('resumeWithLocalSession', () => {
  it.each([
    ['chat signed in again', {}, 'home', false],
    ['chat refusing', { chatLogin: [false] }, 'home', true],
    ['chat unable to start', { chatInit: false }, 'home', true],
    ['no chat signature', { keys: without('user_sig') }, 'home', true],
    ['no cached record', { keys: without('user_info_cache') }, 'login', false],
    ['no refresh token', { keys: without('refresh_token') }, 'login', false],
  ])('%s', async (_, options, result, retries) => {
    vi.useFakeTimers()
    const { gate, imService } = setup(options)
    expect(await gate.resumeWithLocalSession()).toBe(result)
    expect(vi.getTimerCount()).toBe(retries ? 1 : 0)
    if (!retries && result === 'home') expect(imService.isLoggedIn).toBe(true)
  })
})

describe('scheduleImSessionRetry', () => {
  async function fireTimes(ensureImSession, count) {
    const times = []
    const start = Date.now()
    ensureImSession.mockImplementation(async () => {
      times.push((Date.now() - start) / 1000)
      return false
    })
    for (let i = 0; i < count; i++) await vi.advanceTimersToNextTimerAsync()
    return times
  }

  it('tries after 5, 15, 30, 60, then every 120 s, with one timer at a time', async () => {
    vi.useFakeTimers()
    const { gate, deps } = setup()
    gate.scheduleImSessionRetry()
    gate.scheduleImSessionRetry()
    expect(vi.getTimerCount()).toBe(1)
    const times = await fireTimes(deps.ensureImSession, 6)
    expect(times).toEqual([5, 20, 50, 110, 230, 350])
    expect(vi.getTimerCount()).toBe(1)
  })

  it('counts a failing check as a refusal', async () => {
    vi.useFakeTimers()
    const { gate, deps } = setup()
    deps.ensureImSession.mockRejectedValue(new Error('offline'))
    gate.scheduleImSessionRetry()
    await vi.advanceTimersByTimeAsync(5000)
    expect(deps.ensureImSession).toHaveBeenCalledTimes(1)
    expect(vi.getTimerCount()).toBe(1)
  })

  it.each([
    ['the chat is signed in', ({ deps }) => deps.ensureImSession.mockResolvedValue(true), 1],
    ['the chat was signed in meanwhile', ({ imService }) => (imService.isLoggedIn = true), 0],
    ['the tokens are gone', ({ storage }) => storage.remove('refresh_token'), 0],
  ])('stops once %s', async (_, change, checks) => {
    vi.useFakeTimers()
    const context = setup()
    change(context)
    context.gate.scheduleImSessionRetry()
    await vi.advanceTimersByTimeAsync(5000)
    expect(context.deps.ensureImSession).toHaveBeenCalledTimes(checks)
    expect(vi.getTimerCount()).toBe(0)
  })

  it('starts at the given attempt', async () => {
    vi.useFakeTimers()
    const { gate, deps } = setup()
    gate.scheduleImSessionRetry(3)
    await vi.advanceTimersByTimeAsync(59_999)
    expect(deps.ensureImSession).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(deps.ensureImSession).toHaveBeenCalledTimes(1)
  })
})
