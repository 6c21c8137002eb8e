import { afterEach, describe, expect, it } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { forgetAppInstanceProfile, getAppInstanceProfile, isDefaultAppInstance } from '../instanceProfile.js'

afterEach(() => {
  removeFakeShell()
  forgetAppInstanceProfile()
})

describe('getAppInstanceProfile', () => {
  it.each([
    ['the default profile', () => ({ id: 'default', isDefault: true }), { id: 'default', isDefault: true }],
    ['another slot', () => ({ id: ' instance-3 ', isDefault: false }), { id: 'instance-3', isDefault: false }],
    ['a blank id', () => ({ id: '  ' }), { id: 'default', isDefault: true }],
    ['isDefault other than false', () => ({ id: 'instance-2', isDefault: 'false' }), { id: 'instance-2', isDefault: true }],
    ['a failed command', () => Promise.reject(new Error('no profile')), { id: 'unknown', isDefault: false }],
  ])('%s', async (_, answer, expected) => {
    installFakeShell({ handlers: { get_app_instance_profile: answer } })
    expect(await getAppInstanceProfile()).toEqual(expected)
  })

  it('asks the shell once per page, concurrent callers included', async () => {
    const shell = installFakeShell({ handlers: { get_app_instance_profile: () => ({ id: 'instance-2', isDefault: false }) } })
    const [a, b] = await Promise.all([getAppInstanceProfile(), isDefaultAppInstance()])
    expect(a.id).toBe('instance-2')
    expect(b).toBe(false)
    await getAppInstanceProfile()
    expect(shell.of('get_app_instance_profile')).toHaveLength(1)
  })

  it('is unknown outside the shell', async () => {
    expect(await getAppInstanceProfile()).toEqual({ id: 'unknown', isDefault: false })
  })
})
