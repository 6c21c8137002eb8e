// @vitest-environment happy-dom
// The onboarding view's close: outside the desk it tells its host it closed (the host goes back
// to the orders), even while it still loads; inside the desk the desk's own way back serves.
// The contract card submits its copies only once the confirmation is answered yes.
import { nextTick } from 'vue'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount, unmountAll } from '../../../test/mount.js'
import OnboardingContractCard from '../components/OnboardingContractCard.vue'
import ProviderOnboardingView from '../components/ProviderOnboardingView.vue'

vi.mock('../onboardingRepository.js', async (original) => {
  const waiting = () => new Promise(() => {})
  return {
    ...(await original()),
    onboardingRepository: new Proxy({}, { get: () => waiting }),
  }
})

afterEach(unmountAll)

describe('the onboarding view', () => {
  it.each([
    [false, 1],
    [true, 0],
  ])('adding %s: a close control that emits closed, %i time(s)', (adding, times) => {
    const { root, events } = mount(ProviderOnboardingView, { adding })
    const close = root.querySelector('[data-testid="onboarding-close"]')
    expect(Boolean(close)).toBe(!adding)
    close?.click()
    expect(events.filter(([name]) => name === 'closed')).toHaveLength(times)
  })
})

describe('the contract card', () => {
  const contract = {
    id: '7',
    version: 1,
    status: 'SIGNING',
    contractNo: 'HT7',
    startTime: '2026-01-01',
    endTime: '2026-12-31',
    staffAttachmentUrls: [],
    applicantAttachmentOssIds: ['101'],
    applicantAttachmentUrls: ['http://127.0.0.1:1/copy.png'],
  }
  const press = async (root, testid) => {
    root.querySelector(`[data-testid="${testid}"]`).click()
    await nextTick()
    await nextTick()
  }

  it('asks before submitting the copies: no submits nothing, yes submits them', async () => {
    const { root, events } = mount(OnboardingContractCard, { contract, editable: true })
    await press(root, 'onboarding-copies-submit')
    expect(root.querySelector('[data-testid="workbench-dialog"]')?.textContent).toContain('提交后将保存当前 1 个附件。')
    await press(root, 'workbench-dialog-cancel')
    expect(events).toEqual([])

    await press(root, 'onboarding-copies-submit')
    await press(root, 'workbench-dialog-confirm')
    expect(events).toEqual([['submit', ['101']]])
  })
})
