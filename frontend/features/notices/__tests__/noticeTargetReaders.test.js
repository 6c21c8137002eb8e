// @vitest-environment node
// The areas owning the provider application and HR's applications hand the notice
// targets their reads once installed.
import { expect, it, vi } from 'vitest'
// Imported up front: the two areas' graphs are large, and loading them is no part of the test.
import * as hr from '../../hr-workbench/index.js'
import * as provider from '../../provider/index.js'
import { noticeTargetReaders } from '../noticeTarget.js'

vi.mock('../../provider/onboardingRepository.js', () => ({ onboardingRepository: { application: vi.fn(async () => ({ status: 'APPROVED' })) } }))
vi.mock('../../hr-workbench/hrWorkbenchRepository.js', () => ({
  hrWorkbenchRepository: { application: vi.fn(async (id) => ({ id, status: 'REVIEW_PENDING' })) },
}))

it('reads the applications through the provider and HR areas', async () => {
  await expect(noticeTargetReaders.providerApplication()).rejects.toThrow()
  provider.install()
  hr.install()
  await expect(noticeTargetReaders.providerApplication()).resolves.toEqual({ status: 'APPROVED' })
  await expect(noticeTargetReaders.hrApplication('6')).resolves.toEqual({ id: '6', status: 'REVIEW_PENDING' })
})
