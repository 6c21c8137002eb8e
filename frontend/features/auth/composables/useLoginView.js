/*
 * The sign-in view's behaviour: its three modes (scan, SMS code, password), the
 * remembered accounts, the agreement gate, the automatic sign-in flags the start-up
 * gate reads, and the windows it opens. Everything it asks of other areas comes in
 * `deps` (see loginDeps.js).
 */
import { computed, onBeforeUnmount, onMounted, ref, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { baseUrlManager } from '../../../api/http.js'
import { isDesktopShellRuntime, isWindowsPlatform, platformRules } from '../../../app/platform.js'
import { setMainWindowCloseBehavior } from '../../../app/shell.js'
import { StorageKeys, storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { useEscLayer } from '../../../shared/composables/useEscLayer.js'
import { imageAddress } from '../../../shared/format/webAddress.js'
import brandMark from '../../../assets/brand-mark.png'
import { completeSignIn } from '../completeSignIn.js'
import {
  AGREEMENT_PAGES,
  agreementUrl,
  createChildWindows,
  exitLoginWindow,
  installLoginEscapeRule,
  interceptCloseRequest,
  openInBrowser,
} from '../loginWindows.js'
import { forgetAccount, loadRememberedAccounts, rememberAccount } from '../rememberedAccounts.js'
import { useScanLogin } from './useScanLogin.js'
import { useSmsCountdown } from '../../../shared/composables/useSmsCountdown.js'

export const LOGIN_MODES = Object.freeze([
  { mode: 'scan', tab: '扫码' },
  { mode: 'sms_code', tab: '验证码' },
  { mode: 'password', tab: '密码' },
])

export const SMS_COUNTDOWN_SECONDS = 60
export const HINT_FLASH_MS = 1000
// An Enter sooner than this after the agreement confirmation opened is the key that
// opened it, still held: it does not accept.
export const CONFIRM_ENTER_GUARD_MS = 120

const LOGIN_PHONE_PATTERN = /^\d{6,20}$/

export function useLoginView(props, emit, deps) {
  const desktop = isDesktopShellRuntime()

  const mode = ref('scan')
  const submitting = ref(false)

  // password mode
  const account = ref('')
  const password = ref('')
  const showPassword = ref(false)
  const captchaEnabled = ref(true)
  const captchaImage = ref('')
  const captchaId = ref('')
  const captchaCode = ref('')
  const captchaLoading = ref(false)
  const rememberBox = ref(true)
  const autoBox = ref(false)
  const autoOffered = ref(false)
  const accounts = ref([])
  const menuOpen = ref(false)
  const { layerAttrs: menuLayerAttrs } = useEscLayer(menuOpen, () => (menuOpen.value = false))

  // SMS mode
  const phone = ref('')
  const smsCode = ref('')
  const sending = ref(false)
  const smsDialog = ref(null)
  const hintFlash = ref(false)
  const { seconds: smsSeconds, start: startSmsCountdown } = useSmsCountdown()
  let lastServerMessage = ''
  let flashTimer = null

  // agreement
  const agreed = ref(false)
  const confirmOpen = ref(false)

  const registerConfig = ref(null)
  const registerOpen = computed(() => registerConfig.value?.registerUser === true)

  const blockingChildren = ref([])
  const childWindows = createChildWindows({ blocking: blockingChildren })

  const scan = useScanLogin({
    deps,
    isActive: () => mode.value === 'scan',
    onConfirmed: finishScanSignIn,
  })

  // ---- what the template shows ----

  const subtitle = computed(() => {
    if (mode.value === 'scan') return '扫码登录'
    if (mode.value === 'sms_code') return registerOpen.value ? '手机验证码登录/注册' : '手机验证码登录'
    return '账号密码登录'
  })

  const submitDisabled = computed(() => {
    if (submitting.value) return true
    if (mode.value === 'password') {
      if (account.value.trim() === '' || password.value === '') return true
      return captchaEnabled.value && (captchaCode.value.trim() === '' || captchaId.value.trim() === '')
    }
    if (mode.value === 'sms_code') return phone.value.trim() === '' || smsCode.value.trim() === ''
    return true
  })

  const submitText = computed(() => {
    if (submitting.value) return '登录中...'
    return mode.value === 'sms_code' && registerOpen.value ? '登录/注册' : '立即登录'
  })

  const smsHint = computed(() => (registerOpen.value ? '未注册的手机号验证后将自动创建奎洛账号' : '验证码将发送到手机号，请注意查收'))

  const smsButtonText = computed(() => {
    if (smsSeconds.value > 0) return `${smsSeconds.value}s`
    return sending.value ? '发送中' : '获取验证码'
  })

  const typedEntry = computed(() => accounts.value.find((entry) => entry.u === account.value.trim()) ?? null)

  const brandImage = computed(() => {
    const avatar = mode.value === 'password' ? (typedEntry.value?.a ?? '') : ''
    return imageAddress(avatar) || brandMark
  })

  // ---- image captcha ----

  function applyCaptcha(captcha) {
    captchaEnabled.value = captcha?.captchaEnabled !== false
    captchaImage.value = String(captcha?.imgBase64 ?? '')
    captchaId.value = String(captcha?.uuid ?? '')
    captchaCode.value = ''
  }

  async function refreshCaptcha({ report = false } = {}) {
    if (captchaLoading.value) return
    captchaLoading.value = true
    try {
      applyCaptcha(await deps.auth.getCodeImg())
    } catch (error) {
      captchaImage.value = ''
      captchaId.value = ''
      if (report) toast.error(errorMessage(error, '获取验证码失败'))
    } finally {
      captchaLoading.value = false
    }
  }

  // ---- remembered accounts ----

  function autoBoxFor(entry) {
    if (!autoOffered.value || !entry?.uid) return false
    return storage.get(StorageKeys.autoLoginEnabled) === '1' && storage.get(StorageKeys.autoLoginUserId) === entry.uid
  }

  function fillFrom(entry) {
    account.value = entry?.u ?? ''
    password.value = entry?.p ?? ''
  }

  function chooseAccount(entry) {
    fillFrom(entry)
    storage.set(StorageKeys.selectedUsername, entry.u)
    autoBox.value = autoBoxFor(entry)
    if (autoBox.value) rememberBox.value = true
    menuOpen.value = false
  }

  async function deleteAccount(entry) {
    try {
      accounts.value = await forgetAccount(accounts.value, entry.u)
    } catch (error) {
      toast.error(errorMessage(error, '删除账号失败'))
      return
    }
    if (entry.u === account.value.trim()) {
      const next = accounts.value[0] ?? null
      fillFrom(next)
      if (next) storage.set(StorageKeys.selectedUsername, next.u)
      else storage.remove(StorageKeys.selectedUsername)
      autoBox.value = autoBoxFor(next)
    }
    if (accounts.value.length === 0) menuOpen.value = false
  }

  function toggleMenu() {
    menuOpen.value = !menuOpen.value && desktop && accounts.value.length > 0
  }

  function setRemember(value) {
    rememberBox.value = value
    if (!value && desktop) autoBox.value = false
  }

  function setAuto(value) {
    autoBox.value = value
    if (value) rememberBox.value = true
  }

  function setAgreed(value) {
    agreed.value = value
    if (value) storage.set(StorageKeys.protocolAgreed, '1')
    else storage.remove(StorageKeys.protocolAgreed)
  }

  // ---- signing in ----

  function writeAutoLoginFlags(userId) {
    const enabled = autoOffered.value && autoBox.value
    storage.set(StorageKeys.autoLoginEnabled, enabled ? '1' : '0')
    if (enabled && userId) storage.set(StorageKeys.autoLoginUserId, userId)
    else storage.remove(StorageKeys.autoLoginUserId)
  }

  function clearAutoLoginFlags() {
    storage.set(StorageKeys.autoLoginEnabled, '0')
    storage.remove(StorageKeys.autoLoginUserId)
  }

  // After the tokens are stored a failure here must not undo the sign-in: the user is
  // told and signed in all the same.
  async function updateRememberedAfterSignIn(typed, typedPassword, done) {
    try {
      if (rememberBox.value) {
        const entry = { u: typed, p: typedPassword, uid: done.userId, a: done.avatar, n: done.name }
        accounts.value = await rememberAccount(accounts.value, entry)
      } else {
        accounts.value = await forgetAccount(accounts.value, typed)
      }
    } catch (error) {
      toast.warning(`已登录，但未能更新本机记住的账号：${errorMessage(error, '本机账号存储不可用')}`, { durationMs: 4000 })
    }
    storage.set(StorageKeys.selectedUsername, typed)
  }

  async function submitPassword() {
    const typed = account.value.trim()
    const typedPassword = password.value
    if (typed === '' || typedPassword === '') throw new Error('请输入账号和密码')
    const code = captchaEnabled.value ? captchaCode.value.trim() : ''
    const uuid = captchaEnabled.value ? captchaId.value.trim() : ''
    if (captchaEnabled.value && (code === '' || uuid === '')) throw new Error('请输入图形验证码')
    const result = await deps.auth.login(typed, typedPassword, false, code, uuid)
    await deps.auth.saveLoginResult(result)
    storage.set(StorageKeys.lastGrantType, 'frontendPassword')
    const done = await completeSignIn(deps, result)
    writeAutoLoginFlags(done.userId)
    await updateRememberedAfterSignIn(typed, typedPassword, done)
  }

  async function submitSms() {
    const number = phone.value.trim()
    const code = smsCode.value.trim()
    if (!LOGIN_PHONE_PATTERN.test(number) || code === '') throw new Error('请输入手机号和短信验证码')
    const result = await deps.auth.smsLogin(number, code)
    await deps.auth.saveLoginResult(result)
    storage.set(StorageKeys.lastGrantType, 'frontendSms')
    await completeSignIn(deps, result)
    clearAutoLoginFlags()
  }

  async function submit() {
    if (mode.value === 'scan' || submitting.value) return
    if (!agreed.value) {
      confirmOpen.value = true
      return
    }
    const signInMode = mode.value
    submitting.value = true
    try {
      if (signInMode === 'password') await submitPassword()
      else await submitSms()
      emit('login-success')
    } catch (error) {
      toast.error(errorMessage(error, '登录失败'))
      if (signInMode === 'password') refreshCaptcha()
    } finally {
      submitting.value = false
    }
  }

  async function finishScanSignIn(sid, secret) {
    const result = await deps.auth.exchangeScanLoginToken(sid, secret)
    await deps.auth.saveLoginResult(result)
    storage.set(StorageKeys.lastGrantType, 'frontendScanLogin')
    await completeSignIn(deps, result)
    clearAutoLoginFlags()
    emit('login-success')
  }

  // Enter in a field submits, unless text is being composed or the button is disabled.
  function onFieldEnter(event) {
    if (event.isComposing || mode.value === 'scan' || submitDisabled.value) return
    event.preventDefault()
    submit()
  }

  // ---- agreement ----

  function acceptAgreement() {
    setAgreed(true)
    confirmOpen.value = false
    submit()
  }

  function rejectAgreement() {
    confirmOpen.value = false
  }

  function openAgreement(which) {
    const page = AGREEMENT_PAGES[which]
    const url = agreementUrl(page.path, baseUrlManager.baseUrl)
    if (desktop) return childWindows.openAgreement(page, url)
    return openInBrowser(url)
  }

  function openForgotPassword() {
    if (desktop) return childWindows.openForgotPassword()
    emit('open-forgot-password')
  }

  // ---- SMS code ----

  function flashHint() {
    if (flashTimer !== null) clearTimeout(flashTimer)
    hintFlash.value = true
    flashTimer = setTimeout(() => {
      flashTimer = null
      hintFlash.value = false
    }, HINT_FLASH_MS)
  }

  async function sendLoginCode(number, captchaIdValue, captchaCodeValue) {
    const fallback = registerOpen.value ? '发送登录/注册验证码失败' : '发送登录验证码失败'
    lastServerMessage = String((await deps.auth.sendSmsCode(number, 'login', captchaIdValue, captchaCodeValue, fallback)) ?? '').trim()
  }

  function smsCodeSent() {
    toast.success(lastServerMessage || (registerOpen.value ? '登录/注册验证码已发送' : '登录验证码已发送'))
    startSmsCountdown(SMS_COUNTDOWN_SECONDS)
    flashHint()
  }

  async function sendSmsCode() {
    if (mode.value !== 'sms_code') return
    const number = phone.value.trim()
    if (!LOGIN_PHONE_PATTERN.test(number)) {
      toast.warning('请输入正确的手机号')
      return
    }
    if (smsSeconds.value > 0 || sending.value || smsDialog.value) return
    sending.value = true
    lastServerMessage = ''
    try {
      const captcha = await deps.loadCaptcha()
      if (captcha?.enabled) {
        smsDialog.value = { captcha, phone: number, submit: (id, code) => sendLoginCode(number, id, code) }
        return
      }
      await sendLoginCode(number)
      smsCodeSent()
    } catch (error) {
      toast.error(errorMessage(error, '发送短信验证码失败'))
    } finally {
      sending.value = false
    }
  }

  function onSmsDialogDone() {
    smsDialog.value = null
    smsCodeSent()
  }

  function onSmsDialogCancel() {
    smsDialog.value = null
  }

  // ---- modes ----

  watch(mode, (next, previous) => {
    menuOpen.value = false
    if (previous === 'scan') scan.clear()
    if (next === 'scan') scan.start()
  })

  function setMode(next) {
    if (LOGIN_MODES.some((item) => item.mode === next)) mode.value = next
  }

  // ---- start and end ----

  const removers = []
  let gone = false

  function onPointerDown(event) {
    if (!menuOpen.value) return
    if (event.target?.closest?.('[data-account-menu]')) return
    menuOpen.value = false
  }

  async function startView() {
    toast.setPlacement(desktop ? 'top-center' : 'bottom-center')
    if (desktop) autoOffered.value = (await deps.isDefaultAppInstance()) === true
    if (gone) return
    agreed.value = storage.get(StorageKeys.protocolAgreed) === '1'
    if (desktop) {
      // macOS: the window's own close quits while nobody is signed in.
      const behavior = platformRules().signInCloseBehavior
      if (behavior) setMainWindowCloseBehavior(behavior).catch(() => {})
      removers.push(interceptCloseRequest())
    }

    accounts.value = await loadRememberedAccounts()
    if (gone) return
    const selected = (storage.get(StorageKeys.selectedUsername) ?? '').trim()
    const entry = accounts.value.find((item) => item.u === selected) ?? accounts.value[0] ?? null
    storage.remove(StorageKeys.rememberedEmail)
    // The store may answer after the user began typing: what was typed stays, and so does
    // the tab the user chose.
    if (account.value === '' && password.value === '') {
      fillFrom(entry)
      autoBox.value = autoBoxFor(entry)
      if (accounts.value.length > 0) mode.value = 'password'
      else scan.start()
    }

    if (props.initialRegisterConfig) registerConfig.value = props.initialRegisterConfig
    else registerConfig.value = await deps.auth.getRegisterConfig(true).catch(() => null)
    if (gone) return
    if (props.initialCaptcha) applyCaptcha(props.initialCaptcha)
    else await refreshCaptcha()
  }

  onMounted(() => {
    window.addEventListener('pointerdown', onPointerDown)
    removers.push(() => window.removeEventListener('pointerdown', onPointerDown))
    if (isWindowsPlatform()) removers.push(installLoginEscapeRule())
    startView()
  })

  onBeforeUnmount(() => {
    gone = true
    removers.splice(0).forEach((remove) => remove())
    toast.setPlacement('bottom-center')
    scan.clear()
    if (flashTimer !== null) clearTimeout(flashTimer)
    confirmOpen.value = false
    smsDialog.value = null
    childWindows.dispose()
  })

  return {
    LOGIN_MODES,
    desktop,
    mode,
    setMode,
    submitting,
    subtitle,
    submitDisabled,
    submitText,
    submit,
    onFieldEnter,
    // password
    account,
    password,
    showPassword,
    captchaEnabled,
    captchaImage,
    captchaId,
    captchaCode,
    captchaLoading,
    refreshCaptcha: () => refreshCaptcha({ report: true }),
    rememberBox,
    autoBox,
    autoOffered,
    setRemember,
    setAuto,
    accounts,
    menuOpen,
    menuLayerAttrs,
    toggleMenu,
    chooseAccount,
    deleteAccount,
    brandImage,
    brandMark,
    // SMS
    phone,
    smsCode,
    sending,
    smsSeconds,
    smsButtonText,
    smsHint,
    hintFlash,
    sendSmsCode,
    smsDialog,
    onSmsDialogDone,
    onSmsDialogCancel,
    loadSecurityCaptcha: () => deps.loadCaptcha(),
    // scan
    scan,
    // agreement and windows
    agreed,
    setAgreed,
    confirmOpen,
    acceptAgreement,
    rejectAgreement,
    openAgreement,
    openForgotPassword,
    blockingChildren,
    exit: exitLoginWindow,
  }
}
