// The HR workbench in Chromium against the stand-in, with an applicant's client beside HR's:
// HR sees the assigned application, starts communication (with its version) and opens the
// chat with the applicant, who opens the advisor's chat from the same conversation; HR draws
// up the contract with copies; a provider HR keeps gets a new level, its archive closes on
// Escape or a click beside it, its renewal opens from "处理续约" and the relations are
// searched by provider id; a 403 from an HR call
// withdraws the role and leaves the section with the 4 s warning; a buyer gets 403.
// Screenshots, light and dark: the tabs, the editor and the provider record.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const DAY_MS = 24 * 3600 * 1000

const COPY_PNG = (() => {
  const rgb = Buffer.alloc(48 * 32 * 3, 140)
  return encodePng(48, 32, rgb)
})()

describe('the HR workbench', () => {
  let standin
  let shells = []

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  const signedIn = (username, store = {}) =>
    signedInShell(shells, {
      username,
      password: settings.demoPassword,
      store,
      chat: true,
    })
  const api = (page, method, path, body) =>
    page.evaluate(async ([method, path, body]) => (await window.__quilloApi.http[method](path, body)).data, [method, path, body])
  // Once the roles are known (the side navigation offers the workbench), the focus request.
  const openWorkbench = async (page, detail) => {
    await page.getByTestId('workspace-nav-hr-workbench').waitFor()
    await page.evaluate((detail) => window.dispatchEvent(new CustomEvent('zq:open-hr-workbench', { detail })), detail)
    await page.getByTestId('hr-workbench').waitFor()
  }

  // demo2 applies from its own client; the platform assigns the application to "hr".
  async function applied() {
    await standin.setAccountSecurity('demo2', {
      wallet: { walletStatus: '3', kycStatus: '1' },
    })
    await standin.setAppSettings({ features: { walletEnabled: true } })
    const applicant = await signedIn('demo2')
    const answer = await api(applicant.page, 'post', '/app/provider/onboarding/apply', {
      intents: [{ gameId: '3', serviceType: 'COACHING' }],
      requestId: `${Date.now()}123`,
      agreementAccepted: true,
    })
    assert.equal(answer.code, 200, answer.msg)
    await standin.onboarding.assign('demo2', 'hr')
    return { applicant, applicationId: answer.data.id }
  }

  it('starts communication, opens the chat and draws up the contract with copies', async () => {
    const { applicant, applicationId } = await applied()
    const { page } = await signedIn('hr')
    await openWorkbench(page, { view: 'dashboard' })
    await page.getByTestId('hr-count-assignedCount').waitFor()
    assert.equal((await page.getByTestId('hr-count-assignedCount').textContent()).replace(/\s+/g, ''), '待开始1')
    await readyForPicture(page, '[data-testid="hr-dashboard"]')
    await screenshotThemes(page, 'hr-dashboard')
    await expectAccessible(page, 'hr dashboard')

    // The count opens the applications, filtered; the focus request opens the application.
    await page.getByTestId('hr-count-assignedCount').click()
    await page.getByTestId('hr-application-row').waitFor()
    assert.equal(await page.getByTestId('hr-filter-ASSIGNED').getAttribute('aria-pressed'), 'true')
    await page.getByTestId('hr-tab-relations').click()
    await openWorkbench(page, { view: 'application', id: applicationId })
    await page.getByTestId('hr-start-communication').waitFor()
    assert.equal(await page.locator('[data-testid="hr-workbench"]').getAttribute('data-tab'), 'applications')
    await readyForPicture(page, '[data-testid="hr-application-detail"]')
    await screenshotThemes(page, 'hr-applications')
    await expectAccessible(page, 'hr applications')

    await page.getByTestId('hr-start-communication').click()
    await page.getByTestId('workbench-dialog-confirm').click()
    await expectToast(page, 'success', '处理成功')
    await eventually(
      async () => (await page.getByTestId('hr-application-status').textContent()).trim(),
      (status) => status === '沟通中',
      'the application in communication',
    )

    // HR's chat with the applicant, then the applicant's with the advisor.
    await page.getByTestId('hr-contact-applicant').click()
    await page.getByTestId('chat-session-header').waitFor()
    await page.getByTestId('workspace-nav-hr-workbench').click()
    const info = (await api(page, 'get', '/app/user/getInfo')).data
    const hrImUserId = info.user?.imUserId ?? info.imUserId
    assert.ok(hrImUserId)
    await applicant.page.evaluate((userID) => window.dispatchEvent(new CustomEvent('zq:open-c2c', { detail: { userID } })), hrImUserId)
    await applicant.page.getByTestId('chat-session-header').waitFor()

    // The contract: an initial start tomorrow is refused, then saved with a copy.
    await page.getByTestId('hr-open-contract').click()
    const editor = page.getByTestId('hr-contract-editor')
    await editor.waitFor()
    const day = (offset) => new Date(Date.now() + offset * DAY_MS).toLocaleDateString('sv')
    await page.getByTestId('hr-contract-start').fill(day(1))
    await page.getByTestId('hr-contract-end').fill(day(365))
    await page.keyboard.press('Control+s')
    await expectToast(page, 'warning', '首签合同开始日期不能晚于今天')
    await page.getByTestId('hr-contract-start').fill(day(0))
    await page.getByTestId('hr-contract-file').setInputFiles([
      { name: 'contract-1.png', mimeType: 'image/png', buffer: COPY_PNG },
      {
        name: 'contract-2.pdf',
        mimeType: 'application/pdf',
        buffer: Buffer.from('%PDF-1.4 contract'),
      },
      {
        name: 'notes.txt',
        mimeType: 'text/plain',
        buffer: Buffer.from('notes'),
      },
    ])
    await expectToast(page, 'warning', '只能上传合同照片或 PDF 文件')
    await eventually(
      () => page.locator('[data-testid="hr-contract-copies"] [data-state="done"]').count(),
      (count) => count === 2,
      'both copies uploaded',
    )
    await readyForPicture(page, '[data-testid="hr-contract-editor"]')
    await screenshotThemes(page, 'hr-contract-editor')
    await expectAccessible(page, 'hr contract editor')
    await page.keyboard.press('Control+s')
    // The uploads' own notices may still show: wait for the save's.
    await page.locator('.toast-item.success .toast-message', { hasText: '合同副本已保存' }).waitFor()
    await eventually(
      async () => (await page.getByTestId('hr-contract-status').textContent()).trim(),
      (status) => status === '待补齐双方副本',
      'the contract requested',
    )
    const contract = await api(page, 'get', `/app/staff/hr/applications/${applicationId}/initial-contract`)
    assert.equal(contract.data.attachmentUrls.length, 2)
    assert.equal(contract.data.startTime.slice(11), '00:00:00')
  })

  it('adjusts a kept provider’s level, and a 403 withdraws the role with the 4 s warning', async () => {
    const { applicant, applicationId } = await applied()
    // Through to APPROVED on the admin API, with no deposit due and an active membership.
    await standin.onboarding.hrAction('demo2', 'hr', 'START_COMMUNICATION')
    await standin.onboarding.setDeposit(0)
    const now = new Date(Date.now() + 8 * 3600 * 1000).toISOString().slice(0, 10)
    const { contractNo } = await standin.onboarding.createContract('demo2', 'hr', { startTime: `${now} 00:00:00`, endTime: '2099-01-01 00:00:00' })
    const record = await standin.onboarding.state('demo2')
    assert.ok(contractNo && record)
    const { page } = await signedIn('hr')
    const buyer = await signedIn('demo')
    const forbidden = await buyer.page.evaluate(async () => {
      try {
        return (await window.__quilloApi.http.get('/app/staff/hr/relations')).data.code
      } catch (error) {
        return error?.response?.data?.code ?? error?.response?.status ?? String(error)
      }
    })
    assert.equal(forbidden, 403)

    // Copies of both sides, the platform's verification: the provider is kept.
    const upload = async (client) =>
      client.evaluate(async () => {
        const form = new FormData()
        form.append('file', new Blob(['%PDF-1.4 contract'], { type: 'application/pdf' }), 'copy.pdf')
        return (await window.__quilloApi.http.post('/app/resource/oss/upload', form)).data.data.ossId
      })
    await standin.onboarding.staffCopies(contractNo, [await upload(page)])
    const signing = await api(applicant.page, 'get', '/app/provider/onboarding/contract')
    const copy = await api(applicant.page, 'put', `/app/provider/onboarding/contract/${signing.data.id}/applicant-copy`, {
      attachmentOssIds: [await upload(applicant.page)],
      version: signing.data.version,
    })
    assert.equal(copy.code, 200, copy.msg)
    await standin.onboarding.verify(contractNo, true)
    await standin.membership.setStatus('demo2', {
      vipLevel: 1,
      active: true,
      expireInMs: 30 * DAY_MS,
    })

    const renewal = await api(applicant.page, 'post', '/app/provider/contract/renewal-request', { requestId: `${Date.now()}456`, contractNo })
    assert.equal(renewal.code, 200, renewal.msg)

    await openWorkbench(page, { view: 'relation', id: applicationId })
    await page.getByTestId('hr-level-select').waitFor()
    await readyForPicture(page, '[data-testid="hr-provider-detail"]')
    await screenshotThemes(page, 'hr-provider-record')
    await expectAccessible(page, 'hr provider record')
    await page.getByTestId('hr-level-select').selectOption('3')
    await page.getByTestId('hr-level-adjust').click()
    await page.getByTestId('workbench-dialog-confirm').click()
    await expectToast(page, 'success', '已调整为银牌大神')
    assert.equal((await standin.onboarding.state('demo2')).entitlement.vipLevel, 3)
    const archiveRow = page.getByTestId('hr-archive-row').filter({ hasText: contractNo })
    await archiveRow.click()
    const archive = page.getByTestId('hr-contract-archive')
    await archive.waitFor()
    await readyForPicture(page, '[data-testid="hr-contract-archive"]')
    await screenshotThemes(page, 'hr-contract-archive')
    const archived = await archive.textContent()
    assert.match(archived, /有效期\d{4}-\d{2}-\d{2} – \d{4}-\d{2}-\d{2}合同覆盖服务/)
    assert.match(archived, /提交时间\d{4}-\d{2}-\d{2} \d{2}:\d{2}审核时间/)
    await page.keyboard.press('Escape')
    await archive.waitFor({ state: 'detached' })
    // A click beside it closes it too.
    await archiveRow.click()
    await archive.waitFor()
    await page.mouse.click(5, 5)
    await archive.waitFor({ state: 'detached' })

    // The provider asked to renew: "处理续约" opens the renewal contract.
    assert.equal((await page.getByTestId('hr-renewal').textContent()).trim(), '处理续约')
    await page.getByTestId('hr-renewal').click()
    const editor = page.getByTestId('hr-contract-editor')
    await editor.locator('h3', { hasText: '续约合同' }).waitFor()
    await editor.getByTestId('hr-contract-back').click()
    await page.getByTestId('hr-provider-detail').waitFor()

    // The relations found by the provider's id, and none for an unknown one.
    const kept = await api(page, 'get', '/app/staff/hr/relations')
    const providerId = kept.data.rows[0].publicUserId
    await page.getByTestId('hr-tab-relations').click()
    const search = page.getByTestId('hr-relations-search')
    await search.fill('99999999')
    await search.press('Enter')
    await page.getByTestId('hr-relations-none').getByText('没有找到该大神').waitFor()
    await search.fill(providerId)
    await search.press('Enter')
    await eventually(
      () => page.getByTestId('hr-relation-row').count(),
      (count) => count === 1,
      'the provider found by id',
    )
    assert.match(await page.getByTestId('hr-relation-row').textContent(), /建立于 \d{4}-\d{2}-\d{2}/)

    // The role goes; the next HR call answers 403 and the workbench is left.
    // On a clock that stands still from here on, the warning's time is counted on this
    // clock alone, however slowly the machine runs.
    await page.clock.install()
    await page.clock.pauseAt(Date.now() + 1000)
    await standin.workspace.setRole('hr', 'HR_SERVICE', false)
    await page.getByTestId('hr-refresh').click()
    const warning = page.locator('.toast-item.warning .toast-message')
    await warning.waitFor()
    assert.equal((await warning.textContent()).trim(), '人事权限已停用，已退出人事工作台')
    await page.waitForFunction(() => document.querySelector('[data-testid="workspace-main"]').dataset.section !== 'hr-workbench')
    await page.clock.runFor(3000)
    assert.equal(await warning.count(), 1, 'the warning still shows after 3 s')
    await page.clock.runFor(3000)
    assert.equal(await warning.count(), 0, 'the warning is gone after 6 s')
  })
})
