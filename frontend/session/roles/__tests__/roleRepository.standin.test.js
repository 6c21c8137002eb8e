// @vitest-environment node
// The role calls against the in-process stand-in: the seeded roles, a grant through the
// admin API, and failures with the server's text.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createRoleRepository } from '../roleRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createRoleRepository(win.http)
}

describe('the role repository against the stand-in', () => {
  it('reads each seeded role, and a grant made meanwhile', async () => {
    const table = [
      ['demo', { staff: false, roles: [], capabilities: [] }, false],
      ['staff', { staff: true, roles: ['ORDER_SERVICE'], capabilities: ['ORDER_VIEW', 'ORDER_HANDLE', 'ORDER_QUOTE'] }, false],
      ['hr', { staff: true, roles: ['HR_SERVICE'], capabilities: ['HR_VIEW', 'HR_CONTRACT'] }, false],
      ['provider', { staff: false, roles: [], capabilities: [] }, true],
    ]
    for (const [username, capabilities, provider] of table) {
      const repository = await signedIn(username)
      expect([await repository.staffCapabilities(), await repository.providerIdentity()], username).toEqual([capabilities, provider])
    }
    const demo = await signedIn('demo')
    await env.admin.workspace.setRole('demo', 'HR_SERVICE', true)
    expect((await demo.staffCapabilities()).roles).toEqual(['HR_SERVICE'])
  })

  it('fails with the server text, or the fixed one when the server is busy', async () => {
    const repository = await signedIn('demo')
    await env.admin.setFault('workspace.staffCapabilities', { status: 500 })
    await expect(repository.staffCapabilities()).rejects.toMatchObject({ message: '服务繁忙，请稍后再试' })
    await env.admin.setFault('workspace.providerIdentity', { code: 500, msg: '身份服务维护中' })
    await expect(repository.providerIdentity()).rejects.toMatchObject({ message: '身份服务维护中' })
  })
})
