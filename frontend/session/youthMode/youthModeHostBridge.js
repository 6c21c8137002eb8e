/*
 * How any part of a window reaches the youth-mode page and prompts that the window's
 * host (MinorModeHost) shows: one prompt and one password setup at a time, each
 * answered through the promise its asker holds; a new one answers the previous false.
 * Without a host in this window the page is asked of the main window over the bus.
 */
import { ref, shallowRef } from 'vue'
import { emit, isDesktopShell } from '../../app/bridge/index.js'
import { MINOR_MODE_OPEN_REQUEST_EVENT } from '../../app/events.js'

const requestMainWindowPage = () => {
  if (!isDesktopShell()) return
  emit(MINOR_MODE_OPEN_REQUEST_EVENT, {}).catch(() => {})
}

export function createYouthModeHostBridge({ requestPage = requestMainWindowPage } = {}) {
  const prompt = shallowRef(null) // { kind, resolve }
  const setup = shallowRef(null) // { resolve }
  const pageOpen = ref(false)
  let hostMounted = false

  function answer(slot, value) {
    const open = slot.value
    if (!open) return
    slot.value = null
    open.resolve(value)
  }

  function ask(slot, extra = {}) {
    if (!hostMounted) return Promise.resolve(false)
    answer(slot, false)
    return new Promise((resolve) => {
      slot.value = { ...extra, resolve }
    })
  }

  return {
    prompt,
    setup,
    pageOpen,
    setHostMounted(mounted) {
      hostMounted = Boolean(mounted)
      if (hostMounted) return
      answer(prompt, false)
      answer(setup, false)
      pageOpen.value = false
    },
    openPage() {
      if (hostMounted) pageOpen.value = true
      else requestPage()
    },
    closePage: () => (pageOpen.value = false),
    showPrompt: (kind) => ask(prompt, { kind }),
    resolvePrompt: (value) => answer(prompt, value === true),
    openPasswordSetup: () => ask(setup),
    resolvePasswordSetup: (value) => answer(setup, value === true),
  }
}

export const youthModeHostBridge = createYouthModeHostBridge()
