// @vitest-environment node
// The desk's behaviour over a fake repository: a locked package asks and sends nothing, an
// unchanged zone save sends nothing, writes send the version last read and reload, the
// limit refusals ask, a forbidden answer withdraws the role, and the identity re-checks.
import { describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { IDENTITY_RECHECK_MS, recheckProviderIdentity, useProviderDesk } from '../composables/useProviderDesk.js'

const NOW = new Date(2026, 11, 15, 12).getTime()
const contract = { contractNo: 'C1', status: 'ACTIVE', startTime: '2026-01-01 00:00:00', endTime: '2027-12-31 00:00:00' }
const open = { id: '501', authorizationId: 'a1', listed: true, closed: false, vipLocked: false, minVipLevel: 0, minVipLevelName: '' }
const locked = { id: '502', authorizationId: 'a1', listed: false, closed: false, vipLocked: true, minVipLevel: 3, minVipLevelName: '' }
const authorization = { id: 'a1', gameId: '1', serviceType: 'COMPANION', zoneIds: ['11', '12'] }

function fakeRepository({ contracts = [contract] } = {}) {
  const calls = []
  const record = () => ({
    status: 'ACTIVE',
    profile: { status: 'ACTIVE', acceptStatus: 'INSTANT', version: 4 },
    shop: { status: 'PUBLISHED', version: 2, tags: [], media: [] },
    packages: [open, locked],
    authorizations: [authorization],
  })
  const writer =
    (name) =>
    async (...args) => {
      calls.push([name, ...args])
      return null
    }
  return {
    calls,
    mine: vi.fn(async () => record()),
    contracts: async () => contracts,
    entitlement: async () => null,
    saveAcceptStatus: writer('saveAcceptStatus'),
    saveHomeListVisible: writer('saveHomeListVisible'),
    savePackageListing: writer('savePackageListing'),
    saveServiceZones: writer('saveServiceZones'),
  }
}

async function deskWith(options = {}) {
  const repository = options.repository ?? fakeRepository(options)
  const notes = []
  const asked = []
  const memberships = []
  const withdrawn = []
  const desk = useProviderDesk({
    repository,
    notify: (note) => notes.push(note),
    ask: async (question) => {
      asked.push(question)
      return options.answer ?? false
    },
    openMembership: () => memberships.push('membership'),
    withdrawRole: () => withdrawn.push('role'),
    now: () => NOW,
  })
  await desk.load()
  return { desk, repository, notes, asked, memberships, withdrawn }
}

describe('package switch', () => {
  it.each([
    [false, []],
    [true, ['membership']],
  ])('a level-locked open package asks and sends nothing (confirmed: %s)', async (answer, memberships) => {
    const run = await deskWith({ answer })
    await run.desk.switchPackage(locked, true)
    expect(run.asked).toEqual([
      { title: '权益等级不足', message: '这个套餐需要VIP 3及以上，升级或续费权益后会自动上架', confirmText: '去开通权益', cancelText: '我知道了' },
    ])
    expect(run.repository.calls).toEqual([])
    expect(run.memberships).toEqual(memberships)
  })

  it.each([
    [open, false, '已关闭，买家看不到这个套餐，大厅也不再推送'],
    [{ ...open, listed: false, closed: true }, true, '已打开，买家可以下单这个套餐了'],
    [{ ...locked, closed: true }, true, '已恢复，升级到VIP 3后会自动上架'],
  ])('switches %j to %s and reloads', async (item, listed, note) => {
    const run = await deskWith()
    await run.desk.switchPackage(item, listed)
    expect(run.repository.calls).toEqual([['savePackageListing', { authorizationId: 'a1', packageTemplateId: item.id, listed }]])
    expect(run.notes).toEqual([note])
    expect(run.repository.mine).toHaveBeenCalledTimes(2)
  })

  it('a 4293 refusal asks the limit question; other failures say so and reload', async () => {
    const repository = fakeRepository()
    repository.savePackageListing = async () => {
      throw new ApiError('需要 VIP 3', 4293)
    }
    const run = await deskWith({ repository })
    await run.desk.switchPackage({ ...open, listed: false, closed: true }, true)
    expect(run.asked[0]).toMatchObject({ title: '权益等级不足', message: '需要 VIP 3' })
    repository.savePackageListing = async () => {
      throw new Error('Network Error')
    }
    await run.desk.switchPackage(open, false)
    expect(run.notes).toEqual(['关闭套餐失败'])
  })

  it('nothing is sent while not operating', async () => {
    const run = await deskWith({ contracts: [] })
    await run.desk.switchPackage(open, false)
    await run.desk.setAcceptStatus('BUSY')
    expect(run.repository.calls).toEqual([])
  })
})

describe('zones, accept status, visibility', () => {
  it('an unchanged zone save (in any order) sends nothing and closes; a change is sent', async () => {
    const run = await deskWith()
    expect(await run.desk.saveZones(authorization, ['12', '11'])).toBe(true)
    expect(run.repository.calls).toEqual([])
    expect(await run.desk.saveZones(authorization, ['11'])).toBe(true)
    expect(run.repository.calls).toEqual([['saveServiceZones', { authorizationId: 'a1', zoneIds: ['11'] }]])
    expect(run.notes).toEqual(['能接的区服已更新'])
  })

  it('sends the version last read', async () => {
    const run = await deskWith()
    await run.desk.setAcceptStatus('BUSY')
    await run.desk.setVisible(false)
    expect(run.repository.calls).toEqual([
      ['saveAcceptStatus', 'BUSY', 4],
      ['saveHomeListVisible', false, 4],
    ])
    expect(run.notes).toEqual(['接单状态已更新', '已从大神列表隐藏，老板仍可通过主页和私聊找到你'])
  })

  it('a forbidden answer withdraws the role', async () => {
    const repository = fakeRepository()
    repository.saveAcceptStatus = async () => {
      throw new ApiError('当前账号还不是大神', 403)
    }
    const run = await deskWith({ repository })
    await run.desk.setAcceptStatus('BUSY')
    expect(run.withdrawn).toEqual(['role'])
    expect(run.notes).toEqual([])
  })
})

describe('identity re-checks', () => {
  it('refreshes at 1.5, 3, 5, 8 and 12 s while not a provider, and stops at the first success', async () => {
    const waits = []
    const pending = []
    const identity = { isProvider: false, refresh: vi.fn(async () => {}) }
    const schedule = (fn, ms) => {
      waits.push(ms)
      pending.push(fn)
      return () => {}
    }
    const found = vi.fn()
    recheckProviderIdentity(identity, { schedule, onProvider: found })
    for (let i = 0; i < 3; i += 1) await pending[i]()
    identity.isProvider = true
    await pending[3]()
    expect(waits.reduce((sum, ms, i) => [...sum, (sum[i - 1] ?? 0) + ms], [])).toEqual(IDENTITY_RECHECK_MS.slice(0, 4))
    expect(identity.refresh).toHaveBeenCalledWith({ force: true })
    expect([found.mock.calls.length, pending.length]).toEqual([1, 4])
  })

  it('gives up after the last delay', async () => {
    const pending = []
    const identity = { isProvider: false, refresh: async () => {} }
    recheckProviderIdentity(identity, { schedule: (fn) => (pending.push(fn), () => {}) })
    for (let i = 0; i < pending.length; i += 1) await pending[i]()
    expect(pending.length).toBe(5)
  })
})
