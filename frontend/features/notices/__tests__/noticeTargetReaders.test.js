// @vitest-environment node
// The areas owning the provider application and HR's applications hand the notice
// targets their reads once installed.
import { expect, it, vi } from 'vitest'

vi.mock('../../provider/onboardingRepository.js', () => ({ onboardingRepository: { application: vi.fn(async () => ({ status: 'APPROVED' })) } }))
vi.mock('../../hr-workbench/hrWorkbenchRepository.js', () => ({
  hrWorkbenchRepository: { application: vi.fn(async (id) => ({ id, status: 'REVIEW_PENDING' })) },
}))

it('reads the applications through the provider and HR areas', async () => {
  const { noticeTargetReaders } = await import('../noticeTarget.js')
  await expect(noticeTargetReaders.providerApplication()).rejects.toThrow()
  const provider = await import('../../provider/index.js')
  const hr = await import('../../hr-workbench/index.js')
  provider.install()
  hr.install()
  await expect(noticeTargetReaders.providerApplication()).resolves.toEqual({ status: 'APPROVED' })
  await expect(noticeTargetReaders.hrApplication('6')).resolves.toEqual({ id: '6', status: 'REVIEW_PENDING' })
})
