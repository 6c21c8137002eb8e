// The mini-program section's state: the shown list (an open request puts its listed entry
// in place and selects it), the selection, and the selected entry's registration with
// the authorisation store, whose grants for its host are the only features its frame gets.
import { computed, ref, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { authorizationStore, authorizationStoreVersion } from '../../settings/index.js'
import { findListedProgram, miniProgramKey, withProgram } from '../miniProgramRecords.js'
import { miniProgramList } from '../stores/miniProgramList.js'
import { CardTexts } from '../openMiniProgramCard.js'

export const PaneTexts = Object.freeze({ loadFailed: '获取小程序列表失败', unsupported: '该内置小程序暂未支持' })
// Built-ins the desktop maps to its own pages.
export const BUILT_IN_PAGES = Object.freeze(['favorites', 'weather'])
const AUTHORIZATION_SCOPE = 'miniProgram'

export function useMiniProgramPane({ list = miniProgramList, authorization = authorizationStore, notify }) {
  const items = ref([...list.value])
  const selectedKey = ref('')
  const loading = ref(false)
  const error = ref('')

  const selected = computed(() => items.value.find((item) => miniProgramKey(item) === selectedKey.value) ?? items.value[0] ?? null)
  const builtIn = computed(() => selected.value?.entryType === 'app' && BUILT_IN_PAGES.includes(selected.value.appId.toLowerCase()))
  const framePermissions = computed(() => {
    void authorizationStoreVersion.value
    return selected.value?.entryType === 'web' ? authorization.framePermissions(AUTHORIZATION_SCOPE, selected.value.host) : ''
  })

  async function refresh({ force = false } = {}) {
    loading.value = true
    try {
      const fresh = await list.refresh({ force })
      items.value = [...fresh]
      error.value = ''
    } catch (failure) {
      error.value = errorMessage(failure, PaneTexts.loadFailed)
      if (items.value.length) notify.error(error.value)
    } finally {
      loading.value = false
    }
  }

  // An open request's item: only the entry the server lists for it is shown.
  async function open(item) {
    if (!item) return
    if (!items.value.length || error.value) await refresh()
    const listed = findListedProgram(items.value, item)
    if (!listed) {
      notify.warning(CardTexts.gone)
      return
    }
    items.value = withProgram(items.value, listed)
    selectedKey.value = miniProgramKey(listed)
  }

  const select = (item) => (selectedKey.value = miniProgramKey(item))

  // The settings' authorisation records list the pages and built-ins opened here.
  watch(selected, (program) => {
    if (!program || (program.entryType === 'app' && !builtIn.value)) return
    try {
      authorization.recordMiniProgramVisit({ host: program.host, title: program.title, icon: program.icon, description: program.description })
    } catch {
      // no host to record
    }
  })

  return { items, selected, builtIn, framePermissions, loading, error, refresh, open, select }
}
