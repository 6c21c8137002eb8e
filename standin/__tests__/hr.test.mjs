// HR's routes on the stand-in: refused without HR_SERVICE and outside the caller's own
// applications and providers, versions on every write, the contract dates HR may set, and the
// level change feeding the provider's entitlement.
import { serverTimeText } from '../wire.mjs'
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, signIn, useStandin } from './support.mjs'

const served = useStandin()
const DAY_MS = 24 * 3600 * 1000

async function call(method, path, token, body) {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...bearer(token) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const data = (answer) => {
  assert.equal(answer.code, 200, answer.msg)
  return answer.data
}
let ids = 0
const requestId = () => `${Date.now()}${String(++ids % 1000).padStart(3, '0')}`
const token = async (username) => (await signIn(served.origin, username)).access_token
// The server's day (UTC+8) shifted by `days`, at the given time, as the editor sends it.
const day = (days, time = '00:00:00') => `${serverTimeText(Date.now() + days * DAY_MS).slice(0, 10)}T${time}.000`

async function upload(owner, name = 'copy.pdf', type = 'application/pdf') {
  const form = new FormData()
  form.append('file', new Blob([Buffer.from('%PDF-1.4 contract')], { type }), name)
  const response = await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(owner), body: form })
  return data(await response.json()).ossId
}

// demo2 applies for one direction and is assigned to "hr": answers both tokens and the application id.
async function assigned() {
  await served.admin.setAccountSecurity('demo2', { wallet: { walletStatus: '3', kycStatus: '1' } })
  await served.admin.setAppSettings({ features: { walletEnabled: true } })
  const applicant = await token('demo2')
  const { id } = data(
    await call('POST', '/app/provider/onboarding/apply', applicant, {
      intents: [{ gameId: '3', serviceType: 'COACHING' }],
      requestId: requestId(),
      agreementAccepted: true,
    }),
  )
  await served.admin.onboarding.assign('demo2', 'hr')
  return { applicant, hr: await token('hr'), id }
}
async function communicating() {
  const setup = await assigned()
  const { version } = data(await call('GET', `/app/staff/hr/applications/${setup.id}`, setup.hr))
  data(await call('POST', `/app/staff/hr/applications/${setup.id}/actions`, setup.hr, { action: 'START_COMMUNICATION', version }))
  return setup
}
const initial = (extra) => ({ contractType: 'INITIAL', startTime: day(0), endTime: day(365, '23:59:59'), submit: false, ...extra })

describe('access', () => {
  it('answers 403 to an account without HR_SERVICE on every route, and hides other members’ records', async () => {
    const { id } = await assigned()
    const buyer = await token('demo')
    const routes = [
      ['GET', '/app/staff/hr/me'],
      ['GET', '/app/staff/hr/summary'],
      ['PUT', '/app/staff/hr/work-status', { workStatus: 'BUSY', version: 1 }],
      ['PUT', '/app/staff/hr/welcome-message', { mode: 'PLATFORM', version: 1 }],
      ['PUT', '/app/staff/hr/offline-reply', { mode: 'PLATFORM', version: 1 }],
      ['GET', '/app/staff/hr/applications'],
      ['GET', `/app/staff/hr/applications/${id}`],
      ['GET', `/app/staff/hr/applications/${id}/logs`],
      ['POST', `/app/staff/hr/applications/${id}/actions`, { action: 'START_COMMUNICATION', version: 2 }],
      ['GET', `/app/staff/hr/applications/${id}/im-target`],
      ['GET', `/app/staff/hr/applications/${id}/initial-contract`],
      ['POST', `/app/staff/hr/applications/${id}/initial-contract`, initial()],
      ['PUT', `/app/staff/hr/applications/${id}/initial-contract/1`, initial({ version: 1 })],
      ['GET', '/app/staff/hr/relations'],
      ['GET', `/app/staff/hr/relations/${id}`],
      ['PUT', `/app/staff/hr/relations/${id}/vip-level`, { vipLevel: 2 }],
      ['GET', '/app/staff/hr/renewals/1'],
      ['PUT', '/app/staff/hr/renewals/1', { ...initial({ version: 1 }), contractType: 'RENEWAL' }],
    ]
    for (const [method, path, body] of routes) assert.equal((await call(method, path, buyer, body)).code, 403, `${method} ${path}`)

    // Another HR member sees none of it.
    await served.admin.workspace.setRole('staff', 'HR_SERVICE', true)
    const other = await token('staff')
    assert.equal(data(await call('GET', '/app/staff/hr/applications', other)).total, 0)
    assert.equal((await call('GET', `/app/staff/hr/applications/${id}`, other)).code, 404)
    assert.equal((await call('POST', `/app/staff/hr/applications/${id}/actions`, other, { action: 'START_COMMUNICATION', version: 2 })).code, 404)
  })
})

describe('applications', () => {
  it('starts communication only with the version last seen, logs it and opens the chat target', async () => {
    const { hr, id } = await assigned()
    const path = `/app/staff/hr/applications/${id}`
    const seen = data(await call('GET', path, hr))
    assert.equal(seen.status, 'ASSIGNED')
    assert.equal((await call('GET', `${path}/im-target`, hr)).msg, '请先开始沟通，再联系申请人')
    assert.equal((await call('POST', `${path}/actions`, hr, { action: 'START_COMMUNICATION', version: seen.version - 1 })).code, 409)
    assert.equal((await call('POST', `${path}/actions`, hr, { action: 'APPROVE', version: seen.version })).msg, '不支持的操作')
    const after = data(await call('POST', `${path}/actions`, hr, { action: 'START_COMMUNICATION', version: seen.version }))
    assert.equal(after.status, 'COMMUNICATING')
    assert.equal(typeof after.submitToCommunicationSeconds, 'number')
    const logs = data(await call('GET', `${path}/logs?pageNum=1&pageSize=100`, hr)).rows
    assert.deepEqual(
      logs.slice(-1).map((entry) => [entry.actionType, entry.fromStatus, entry.toStatus, entry.operatorType]),
      [['START_COMMUNICATION', 'ASSIGNED', 'COMMUNICATING', 'HR']],
    )
    const target = data(await call('GET', `${path}/im-target`, hr))
    assert.equal(target.nickname, '演示大神')
    assert.ok(target.imUserId)
    const summary = data(await call('GET', '/app/staff/hr/summary', hr))
    assert.equal(summary.communicatingCount, 1)
    assert.equal(summary.firstHandlingSampleCount30d, 1)
    assert.equal(data(await call('GET', '/app/staff/hr/applications?status=COMMUNICATING', hr)).total, 1)
  })

  it('changes the reception status and texts only with the profile version', async () => {
    const hr = await token('hr')
    const me = data(await call('GET', '/app/staff/hr/me', hr))
    assert.equal(me.onboardingWelcomeMode, 'PLATFORM')
    assert.equal((await call('PUT', '/app/staff/hr/work-status', hr, { workStatus: 'OFFLINE', version: me.version + 1 })).code, 409)
    const offline = data(await call('PUT', '/app/staff/hr/work-status', hr, { workStatus: 'OFFLINE', version: me.version }))
    const reply = data(await call('PUT', '/app/staff/hr/offline-reply', hr, { mode: 'PERSONAL', message: ' 稍后回复 ', version: offline.version }))
    assert.deepEqual([reply.workStatus, reply.effectiveOfflineReply], ['OFFLINE', '稍后回复'])
  })
})

describe('the initial contract', () => {
  it('checks the dates', async () => {
    const { hr, id } = await communicating()
    const path = `/app/staff/hr/applications/${id}/initial-contract`
    const refusals = [
      [{ startTime: day(1) }, '首签合同开始日期不能晚于今天'],
      [{ startTime: day(-10), endTime: day(-11, '23:59:59') }, '合同结束日期不能早于开始日期'],
      [{ startTime: day(-366) }, '合同日期不能早于一年前'],
      [{ endTime: day(3651, '23:59:59') }, '合同日期不能晚于十年后'],
      [{ startTime: '2026-02-30T00:00:00.000' }, '合同日期无效'],
    ]
    for (const [dates, msg] of refusals) assert.equal((await call('POST', path, hr, initial(dates))).msg, msg, JSON.stringify(dates))
    assert.equal(data(await call('GET', path, hr)), null)
  })

  it('is created with HR’s own copies, kept to its version, and read-only in review', async () => {
    const { applicant, hr, id } = await communicating()
    const path = `/app/staff/hr/applications/${id}/initial-contract`
    const foreign = await upload(applicant)
    assert.equal((await call('POST', path, hr, initial({ attachmentOssIds: [foreign] }))).msg, '只能提交自己上传的合同文件')
    const text = await upload(hr, 'notes.txt', 'text/plain')
    assert.equal((await call('POST', path, hr, initial({ attachmentOssIds: [text] }))).msg, '只能上传合同照片或 PDF 文件')

    const contractId = data(await call('POST', path, hr, initial()))
    let contract = data(await call('GET', path, hr))
    assert.deepEqual(
      [contract.id, contract.status, contract.startTime.slice(11), contract.endTime.slice(11)],
      [contractId, 'REQUESTED', '00:00:00', '23:59:59'],
    )
    assert.equal(data(await call('GET', `/app/staff/hr/applications/${id}`, hr)).status, 'CONTRACT_PENDING')
    assert.equal((await call('POST', path, hr, initial())).msg, '该申请已有初始合同')

    const copy = await upload(hr)
    assert.equal((await call('PUT', `${path}/${contractId}`, hr, initial({ attachmentOssIds: [copy], version: contract.version - 1 }))).code, 409)
    contract = data(await call('PUT', `${path}/${contractId}`, hr, initial({ attachmentOssIds: [copy], version: contract.version })))
    assert.equal(contract.attachmentUrls.length, 1)

    // The applicant's copy completes it: review, where HR can no longer change it.
    data(
      await call('PUT', `/app/provider/onboarding/contract/${contractId}/applicant-copy`, applicant, {
        attachmentOssIds: [await upload(applicant)],
        version: contract.version,
      }),
    )
    contract = data(await call('GET', path, hr))
    assert.equal(contract.status, 'PENDING_REVIEW')
    assert.equal((await call('PUT', `${path}/${contractId}`, hr, initial({ attachmentOssIds: [copy], version: contract.version }))).msg, '合同当前不能修改')
  })
})

describe('relations', () => {
  // demo2 through to APPROVED with no deposit due, an active membership at level 1.
  async function kept() {
    const setup = await communicating()
    await served.admin.onboarding.setDeposit(0)
    const path = `/app/staff/hr/applications/${setup.id}/initial-contract`
    const contractId = data(await call('POST', path, setup.hr, initial({ attachmentOssIds: [await upload(setup.hr)] })))
    const { version } = data(await call('GET', path, setup.hr))
    data(
      await call('PUT', `/app/provider/onboarding/contract/${contractId}/applicant-copy`, setup.applicant, {
        attachmentOssIds: [await upload(setup.applicant)],
        version,
      }),
    )
    const { contractNo } = data(await call('GET', path, setup.hr))
    await served.admin.onboarding.verify(contractNo, true)
    await served.admin.membership.setStatus('demo2', { vipLevel: 1, active: true, expireInMs: 30 * DAY_MS })
    return { ...setup, contractNo }
  }

  it('lists the provider, shows the record and adjusts an active level, which the entitlement follows', async () => {
    const { hr, id } = await kept()
    const list = data(await call('GET', '/app/staff/hr/relations?pageNum=1&pageSize=12', hr))
    assert.equal(list.total, 1)
    assert.deepEqual([list.rows[0].id, list.rows[0].applicationStatus, list.rows[0].activeContractCount], [id, 'APPROVED', 1])
    assert.equal(data(await call('GET', '/app/staff/hr/relations?publicUserId=1', hr)).total, 0)
    const detail = data(await call('GET', `/app/staff/hr/relations/${id}`, hr))
    assert.equal(detail.contracts.length, 1)
    assert.deepEqual([detail.member.vipLevel, detail.member.vipActive, detail.member.levels.length], [1, true, 7])

    const level = (vipLevel) => call('PUT', `/app/staff/hr/relations/${id}/vip-level`, hr, { vipLevel, reason: '表现优秀' })
    assert.equal((await level(1)).msg, '已是该等级')
    assert.equal((await level(42)).msg, '等级不存在')
    data(await level(3))
    const entitlement = (await served.admin.onboarding.state('demo2')).entitlement
    assert.deepEqual([entitlement.vipLevel, entitlement.maxGames, entitlement.maxServicesPerGame], [3, 3, 3])

    await served.admin.membership.setStatus('demo2', { active: false })
    assert.equal((await level(2)).msg, '权益未开通或已过期，开通后才能调整等级')
  })

  it('edits the pending renewal, which may start up to ten years ahead', async () => {
    const { applicant, hr, contractNo } = await kept()
    const renewalId = data(await call('POST', '/app/provider/contract/renewal-request', applicant, { requestId: requestId(), contractNo }))
    const path = `/app/staff/hr/renewals/${renewalId}`
    const renewal = data(await call('GET', path, hr))
    assert.deepEqual([renewal.contractType, renewal.status], ['RENEWAL', 'REQUESTED'])
    const body = { contractType: 'RENEWAL', startTime: day(3650), endTime: day(3650, '23:59:59'), version: renewal.version }
    assert.equal((await call('PUT', path, hr, { ...body, startTime: day(3651), endTime: day(3651, '23:59:59') })).msg, '合同日期不能晚于十年后')
    const saved = data(await call('PUT', path, hr, body))
    assert.equal(saved.startTime, `${day(3650).slice(0, 10)} 00:00:00`)
    assert.equal((await call('PUT', path, hr, body)).code, 409)
    await served.admin.workspace.setRole('staff', 'HR_SERVICE', true)
    assert.equal((await call('GET', path, await token('staff'))).code, 404)
  })
})
