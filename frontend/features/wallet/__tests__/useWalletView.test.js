// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { WITHDRAW_REFUSED_TEXT, useWalletView } from '../composables/useWalletView.js'
import { EMPTY_INCOME_SUMMARY } from '../walletRepository.js'

const status = (overrides) => ({ enabled: true, state: 'active', kycState: 'approved', fundPasswordSet: true, balanceCents: 0, ...overrides })

function setup(answers) {
  const queue = [...answers]
  const repository = {
    status: vi.fn(async () => {
      const next = queue.length > 1 ? queue.shift() : queue[0]
      if (next instanceof Error) throw next
      return next
    }),
    loadIncomeSummary: vi.fn(async () => ({ ...EMPTY_INCOME_SUMMARY, visible: false })),
  }
  const refreshUser = vi.fn()
  const notify = { warning: vi.fn(), success: vi.fn() }
  return { view: useWalletView({ repository, refreshUser, notify }), repository, refreshUser, notify }
}

describe('wallet page state', () => {
  it.each([
    [status({ enabled: false }), 'disabled'],
    [status({ state: 'frozen' }), 'frozen'],
    [status({ state: 'reviewing' }), 'reviewing'],
    [status({ state: 'pendingSetup' }), 'setup'],
    [status({ state: 'notOpened' }), 'setup'],
    [status({}), 'active'],
    [new Error('boom'), 'failed'],
  ])('%j -> %s', async (answer, phase) => {
    const { view } = setup([answer])
    await view.load()
    expect(view.phase.value).toBe(phase)
  })

  it('asks for the income summary only when usable, and refreshes the user when the state moves', async () => {
    const { view, repository, refreshUser } = setup([status({ state: 'pendingSetup' }), status({})])
    await view.load()
    expect(repository.loadIncomeSummary).not.toHaveBeenCalled()
    await view.load({ quiet: true })
    expect(repository.loadIncomeSummary).toHaveBeenCalledTimes(1)
    expect(refreshUser).toHaveBeenCalledTimes(1)
  })

  it('applies only the newest load', async () => {
    const { view, repository } = setup([status({})])
    let release
    repository.status.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(status({ state: 'frozen' })))))
    const older = view.load()
    await view.load()
    release()
    await older
    expect(view.phase.value).toBe('active')
  })

  it('runs an initial action once per request, and refuses withdrawal without an income account', async () => {
    const { view, notify } = setup([status({})])
    await view.load()
    expect(view.takeInitialAction({ action: 'recharge', key: 1 })).toBe('recharge')
    expect(view.takeInitialAction({ action: 'recharge', key: 1 })).toBeNull()
    expect(view.takeInitialAction({ action: 'recharge', key: 2 })).toBe('recharge')
    expect(view.takeInitialAction('withdraw')).toBeNull()
    expect(notify.warning).toHaveBeenCalledWith(WITHDRAW_REFUSED_TEXT)
  })
})
