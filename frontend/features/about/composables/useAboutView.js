// The about view's behaviour: the menu and its selection, the application version with
// the manual update check, the server pages (each fetched once per open view), and the
// contact settings with their actions. Services come in as arguments.
import { computed, reactive, ref } from 'vue'
import { AboutTexts, aboutMenuItems, isPageKey } from '../aboutMenu.js'

const errorText = (error, fallback) => {
  const message = typeof error === 'string' ? error : error?.message
  return typeof message === 'string' && message.trim() ? message.trim() : fallback
}

// Through the clipboard interface, else a hidden text field and the copy command.
export async function copyText(value, doc = document) {
  try {
    if (globalThis.navigator?.clipboard?.writeText) {
      await globalThis.navigator.clipboard.writeText(value)
      return true
    }
  } catch {
    // the text field below
  }
  const field = doc.createElement('textarea')
  field.value = value
  field.setAttribute('readonly', '')
  field.style.position = 'fixed'
  field.style.opacity = '0'
  doc.body.append(field)
  try {
    field.select()
    return doc.execCommand?.('copy') === true
  } catch {
    return false
  } finally {
    field.remove()
  }
}

export function useAboutView({ repository, inShell, readVersion, platform, channel, notify, openUrl, copy = copyText }) {
  const version = ref('')
  const versionLoading = ref(false)
  const contact = ref(null)
  const contactLoading = ref(false)
  const selected = ref('')
  const cancelOpen = ref(false)
  const pages = reactive({})
  const check = reactive({ running: false, result: null, error: null })

  const menu = computed(() => aboutMenuItems({ inShell: inShell(), feedbackDisabled: contact.value?.feedbackDisabled === true }))
  const pagePlatform = () => (platform() === 'web' ? '' : platform())

  async function loadVersion() {
    if (!inShell()) return
    versionLoading.value = true
    try {
      version.value = String((await readVersion()) ?? '').trim()
    } catch {
      // stays as it was
    } finally {
      versionLoading.value = false
    }
  }

  async function loadContact() {
    if (contactLoading.value) return
    contactLoading.value = true
    try {
      contact.value = await repository.getContact()
    } catch (error) {
      notify.warning(errorText(error, AboutTexts.contactFailed))
    } finally {
      contactLoading.value = false
    }
  }

  async function loadPage(key, { retry = false } = {}) {
    const current = pages[key]
    if (current && (current.status === 'loading' || current.status === 'ready') && !retry) return
    pages[key] = { status: 'loading', title: '', html: '', error: '' }
    try {
      const page = await repository.getPage(key, pagePlatform())
      if (!page.contentHtml) throw new Error(AboutTexts.pageEmpty)
      pages[key] = { status: 'ready', title: page.title, html: page.contentHtml, error: '' }
    } catch (error) {
      pages[key] = { status: 'error', title: '', html: '', error: errorText(error, AboutTexts.pageFailed) }
    }
  }

  function select(key) {
    if (key === 'cancel') {
      cancelOpen.value = true
      return
    }
    const target = key === 'update' && !inShell() ? 'user_agreement' : key
    selected.value = target
    if (target === 'contact' || target === 'feedback') void loadContact()
    else if (target === 'update') void loadVersion()
    else if (isPageKey(target)) void loadPage(target)
  }

  async function mount() {
    void loadVersion()
    void loadContact()
    select(inShell() ? 'update' : 'user_agreement')
  }

  async function manualCheck() {
    if (check.running) return
    check.running = true
    try {
      const answer = await repository.checkUpdate(platform(), version.value || undefined, undefined, channel)
      check.result = answer
      check.error = null
      if (!answer.hasUpdate) notify.info(AboutTexts.upToDate)
    } catch (error) {
      check.result = null
      check.error = errorText(error, '')
      notify.warning(errorText(error, AboutTexts.checkFailed))
    } finally {
      check.running = false
    }
  }

  async function openHelpCenter() {
    const opened = await openUrl(contact.value?.serviceUrl ?? '').catch(() => false)
    if (!opened) notify.warning(AboutTexts.helpCenterFailed)
  }

  const callService = () => openUrl(`tel:${(contact.value?.servicePhone ?? '').replace(/\s+/g, '')}`)
  const mailService = () => openUrl(`mailto:${contact.value?.serviceEmail ?? ''}`)

  async function copyValue(value, label) {
    if (await copy(value).catch(() => false)) notify.success(`${label}已复制`)
    else notify.warning(`复制${label}失败`)
  }

  return {
    version,
    versionLoading,
    contact,
    contactLoading,
    selected,
    cancelOpen,
    pages,
    check,
    menu,
    select,
    mount,
    manualCheck,
    loadPage,
    openHelpCenter,
    callService,
    mailService,
    copyValue,
  }
}
