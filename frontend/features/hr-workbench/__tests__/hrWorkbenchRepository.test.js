// @vitest-environment node
// HR's calls: a 403 from any of them withdraws the role before the caller hears of it, ids are
// checked before a request and encoded as segments, and the contract answers are read strictly.
import { describe, expect, it, vi } from 'vitest'
import { createHrWorkbenchRepository } from '../hrWorkbenchRepository.js'

const ok = (data) => ({ data: { code: 200, msg: '', data } })
const fakeApi = (answer = () => ok(null)) => {
  const calls = []
  const record =
    (method) =>
    async (path, ...rest) => {
      calls.push({ method, path, rest })
      return answer(path)
    }
  return { calls, get: vi.fn(record('get')), post: vi.fn(record('post')), put: vi.fn(record('put')) }
}
const body = {
  applicationId: '7',
  contractType: 'INITIAL',
  startTime: '2026-06-01T00:00:00.000',
  endTime: '2027-05-31T23:59:59.000',
  attachmentOssIds: [],
  submit: false,
}

const operations = [
  ['me', (r) => r.me(), 'get', '/app/staff/hr/me'],
  ['summary', (r) => r.summary(), 'get', '/app/staff/hr/summary'],
  ['updateWorkStatus', (r) => r.updateWorkStatus('BUSY', 3), 'put', '/app/staff/hr/work-status'],
  ['updateWelcomeMessage', (r) => r.updateWelcomeMessage({ mode: 'PERSONAL', message: '你好', version: 3 }), 'put', '/app/staff/hr/welcome-message'],
  ['updateOfflineReply', (r) => r.updateOfflineReply({ mode: 'PLATFORM', message: '', version: 3 }), 'put', '/app/staff/hr/offline-reply'],
  ['applications', (r) => r.applications({ status: 'ASSIGNED' }), 'get', '/app/staff/hr/applications'],
  ['application', (r) => r.application('7'), 'get', '/app/staff/hr/applications/7'],
  ['logs', (r) => r.logs('7'), 'get', '/app/staff/hr/applications/7/logs'],
  ['executeAction', (r) => r.executeAction('7', { action: 'START_COMMUNICATION', version: 2 }), 'post', '/app/staff/hr/applications/7/actions'],
  ['imTarget', (r) => r.imTarget('7'), 'get', '/app/staff/hr/applications/7/im-target'],
  ['relations', (r) => r.relations(), 'get', '/app/staff/hr/relations'],
  ['relationDetail', (r) => r.relationDetail('4'), 'get', '/app/staff/hr/relations/4'],
  ['adjustRelationVipLevel', (r) => r.adjustRelationVipLevel('4', { vipLevel: 3 }), 'put', '/app/staff/hr/relations/4/vip-level'],
  ['initialContract', (r) => r.initialContract('7'), 'get', '/app/staff/hr/applications/7/initial-contract'],
  ['createInitialContract', (r) => r.createInitialContract('7', body), 'post', '/app/staff/hr/applications/7/initial-contract'],
  ['updateInitialContract', (r) => r.updateInitialContract('7', '9', body), 'put', '/app/staff/hr/applications/7/initial-contract/9'],
  ['renewalContract', (r) => r.renewalContract('9'), 'get', '/app/staff/hr/renewals/9'],
  ['updateRenewalContract', (r) => r.updateRenewalContract('9', body), 'put', '/app/staff/hr/renewals/9'],
]

describe('the HR repository', () => {
  it.each(operations)('%s: a 403 withdraws the role and fails with the server text', async (_, run, method, path) => {
    const onForbidden = vi.fn()
    const api = fakeApi(() => ({ data: { code: 403, msg: '当前账号没有人事权限' } }))
    await expect(run(createHrWorkbenchRepository(api, { onForbidden }))).rejects.toMatchObject({ message: '当前账号没有人事权限', forbidden: true })
    expect(onForbidden).toHaveBeenCalledTimes(1)
    expect(api.calls.map((call) => [call.method, call.path])).toEqual([[method, path]])
  })

  it('fails with its own text and keeps the role on other failures', async () => {
    const onForbidden = vi.fn()
    const repository = createHrWorkbenchRepository(
      fakeApi(() => Promise.reject(new Error('Network Error'))),
      { onForbidden },
    )
    await expect(repository.summary()).rejects.toThrow('获取人事工作概览失败')
    expect(onForbidden).not.toHaveBeenCalled()
  })

  it('refuses ids that are not digits before any request', async () => {
    const api = fakeApi()
    const repository = createHrWorkbenchRepository(api, { onForbidden: vi.fn() })
    await expect(repository.application('../me')).rejects.toThrow('获取入驻申请详情失败')
    await expect(repository.updateInitialContract('7', '9/../1', body)).rejects.toThrow('保存初始合同失败')
    await expect(repository.relationDetail('')).rejects.toThrow('获取大神详情失败')
    expect(api.calls).toEqual([])
  })

  it('sends the version with the action, the page sizes and only the filters set', async () => {
    const api = fakeApi((path) => (path.endsWith('logs') || !path.includes('/7') ? ok({ rows: [], total: 0 }) : ok(null)))
    const repository = createHrWorkbenchRepository(api, { onForbidden: vi.fn() })
    await repository.executeAction('7', { action: 'START_COMMUNICATION', version: 5, reason: '  ' })
    await repository.applications({ pageNum: 2, publicUserId: ' 1930 ' })
    await repository.relations()
    await repository.logs('7')
    expect(api.calls.map((call) => call.rest[0])).toEqual([
      { action: 'START_COMMUNICATION', version: 5 },
      { params: { pageNum: 2, pageSize: 20, publicUserId: '1930' } },
      { params: { pageNum: 1, pageSize: 12 } },
      { params: { pageNum: 1, pageSize: 100 } },
    ])
  })

  it.each([
    ['no contract', ok(null), null],
    ['not an object', ok('x'), '初始合同格式异常'],
    ['a contract without its id', ok({ applicationId: '7' }), '合同ID 格式异常'],
  ])('reads the initial contract: %s', async (_, answer, outcome) => {
    const repository = createHrWorkbenchRepository(
      fakeApi(() => answer),
      { onForbidden: vi.fn() },
    )
    if (outcome === null) await expect(repository.initialContract('7')).resolves.toBeNull()
    else await expect(repository.initialContract('7')).rejects.toThrow(outcome)
  })

  it.each([
    ['an id', ok('12'), '12'],
    ['an object with the id', ok({ id: 13 }), '13'],
    ['nothing', ok(''), Error],
  ])('reads the created contract id: %s', async (_, answer, outcome) => {
    const repository = createHrWorkbenchRepository(
      fakeApi(() => answer),
      { onForbidden: vi.fn() },
    )
    if (outcome === Error) await expect(repository.createInitialContract('7', body)).rejects.toThrow('合同ID格式异常')
    else await expect(repository.createInitialContract('7', body)).resolves.toBe(outcome)
  })
})
