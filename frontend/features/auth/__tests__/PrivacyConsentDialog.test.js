import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { mount, unmountAll } from '../../../test/mount.js'
import PrivacyConsentDialog from '../components/PrivacyConsentDialog.vue'
import { AGREEMENT_PATHS, agreementUrl, ensurePrivacyConsent, grantPrivacyConsent, privacyConsent } from '../privacyConsent.js'

let shell

async function open(handlers = {}) {
  shell = installFakeShell({ handlers })
  const { root } = mount(PrivacyConsentDialog)
  const agreed = vi.fn()
  ensurePrivacyConsent(memoryStorage()).then(agreed)
  await nextTick()
  return { root, agreed }
}

const button = (root, testId) => root.querySelector(`[data-testid="${testId}"]`)
const card = (root) => root.querySelector('[role="dialog"]')

beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => {}))

afterEach(() => {
  // Closes a dialog a case left open, answering its waiter.
  grantPrivacyConsent(memoryStorage())
  unmountAll()
  removeFakeShell()
  vi.restoreAllMocks()
})

describe('PrivacyConsentDialog', () => {
  it('shows the guide, then the reminder, and leaves the app with code 0 on the second refusal', async () => {
    const { root, agreed } = await open()
    expect(card(root).getAttribute('aria-modal')).toBe('true')
    expect(card(root).getAttribute('aria-label')).toBe('个人信息保护指引')
    expect(card(root).querySelector('p').textContent).toBe(
      '欢迎使用奎洛！我们非常重视你的个人信息与隐私保护。请在使用前仔细阅读《用户协议》和《隐私政策》，了解我们如何收集、使用和保护你的个人信息。',
    )
    expect(card(root).textContent).toContain('点击“同意”即表示你已阅读并同意上述协议。')
    expect(root.querySelector('.privacy-consent-mask').hasAttribute('data-quillo-drag-region')).toBe(true)

    button(root, 'privacy-consent-refuse').click()
    await nextTick()
    expect(card(root).querySelector('h2').textContent).toBe('温馨提示')
    expect(card(root).querySelector('p').textContent).toBe('我们需要你同意《用户协议》和《隐私政策》后才能继续为你提供服务。不同意将无法使用奎洛。')

    button(root, 'privacy-consent-exit').click()
    await settle()
    expect(shell.of('plugin:process|exit').map((r) => r.args)).toEqual([{ code: 0 }])
    expect(agreed).not.toHaveBeenCalled()
  })

  it('stays open when the app cannot be left', async () => {
    const { root } = await open({
      'plugin:process|exit': () => {
        throw new Error('not allowed')
      },
    })
    button(root, 'privacy-consent-refuse').click()
    await nextTick()
    button(root, 'privacy-consent-exit').click()
    await settle()
    expect(card(root)).not.toBeNull()
    expect(button(root, 'privacy-consent-exit').disabled).toBe(false)
  })

  it.each([
    ['同意', []],
    ['同意并继续', ['privacy-consent-refuse']],
  ])('agrees with "%s": stored, closed, the start goes on', async (label, before) => {
    const { root, agreed } = await open()
    for (const testId of before) button(root, testId).click()
    await settle()
    const agree = [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === label)
    expect(document.activeElement).toBe(agree)
    agree.click()
    await settle()
    expect(agreed).toHaveBeenCalledTimes(1)
    expect(card(root)).toBeNull()
    expect(storage.get('privacy_consent_v1')).toBe('granted')
  })

  it('opens the agreement pages through the opener, and ignores Escape', async () => {
    const { root } = await open()
    button(root, 'privacy-consent-user-agreement').click()
    button(root, 'privacy-consent-privacy-agreement').click()
    await settle()
    expect(shell.of('plugin:opener|open_url').map((r) => r.args.url)).toEqual([
      `${location.origin}/h5/page/user_agreement`,
      `${location.origin}/h5/page/privacy_policy`,
    ])
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))
    await nextTick()
    expect(card(root)).not.toBeNull()
  })
})

describe('the consent step', () => {
  it.each([
    ['a first run', {}, true],
    ['consent given', { privacy_consent_v1: 'granted' }, false],
    ['the agreement ticked at a sign-in', { protocol_agreed: '1' }, false],
    ['another stored value', { privacy_consent_v1: 'yes', protocol_agreed: 'true' }, true],
  ])('%s', async (_, entries, asked) => {
    const done = vi.fn()
    ensurePrivacyConsent(memoryStorage(entries)).then(done)
    await settle()
    expect(privacyConsent.open).toBe(asked)
    expect(done).toHaveBeenCalledTimes(asked ? 0 : 1)
  })

  it('builds the agreement address under the server line without its trailing slashes', () => {
    expect(agreementUrl(AGREEMENT_PATHS.privacy, 'https://api.example.test/base///', 'app://localhost')).toBe(
      'https://api.example.test/base/h5/page/privacy_policy',
    )
    expect(agreementUrl(AGREEMENT_PATHS.user, '', 'http://localhost:5173')).toBe('http://localhost:5173/h5/page/user_agreement')
  })
})
