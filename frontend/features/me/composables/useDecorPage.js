// The decoration page: the fresh user record, the default avatars and both cover scenes
// (single lists failing are ignored), the tab, the hovered item, and choosing an item:
// the record shows the new address at once and takes the previous one back when the
// update fails. One choice at a time.
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { DECOR_KINDS, DecorKind, DecorScene, decorUpdate, isCurrentItem, recordAddress } from '../decor.js'

export const UPDATE_FAILED = '更新个人资料失败'

/**
 * repository: meRepository (loadScene, keptScene); user: { cached(), fresh(), store(record),
 * broadcast() }; avatars(force); updateProfile(fields); notify: toast; emit: the page's.
 */
export function useDecorPage({ repository, user, avatars, updateProfile, notify, emit }) {
  const record = shallowRef(user.cached() ?? {})
  const lists = shallowRef({
    [DecorKind.avatar]: [],
    [DecorKind.profileCard]: repository.keptScene(DecorScene.profileCard) ?? [],
    [DecorKind.moments]: repository.keptScene(DecorScene.moments) ?? [],
  })
  const loaded = ref(lists.value[DecorKind.profileCard].length > 0 || lists.value[DecorKind.moments].length > 0)
  const loading = ref(false)
  const tab = ref(DecorKind.avatar)
  const hovered = shallowRef(null)
  const applying = ref('')

  async function load(force = false) {
    loading.value = true
    const [fresh, faces, cards, moments] = await Promise.allSettled([
      user.fresh(),
      avatars(force),
      repository.loadScene(DecorScene.profileCard, force),
      repository.loadScene(DecorScene.moments, force),
    ])
    if (fresh.status === 'fulfilled' && fresh.value && !applying.value) record.value = fresh.value
    const next = { ...lists.value }
    if (faces.status === 'fulfilled') next[DecorKind.avatar] = faces.value
    if (cards.status === 'fulfilled') next[DecorKind.profileCard] = cards.value
    if (moments.status === 'fulfilled') next[DecorKind.moments] = moments.value
    lists.value = next
    loading.value = false
    loaded.value = true
  }

  const items = computed(() => lists.value[tab.value])
  const isCurrent = (kind, item) => isCurrentItem(item, record.value, kind)
  const coverKind = computed(() => (tab.value === DecorKind.moments ? DecorKind.moments : DecorKind.profileCard))

  // What the preview shows: the hovered or focused item, else the current one.
  const preview = computed(() => {
    const hover = hovered.value
    const avatar = hover?.kind === DecorKind.avatar ? hover.item.url : recordAddress(record.value, DecorKind.avatar)
    const kind = coverKind.value
    const cover = hover && hover.kind !== DecorKind.avatar ? hover.item.url : recordAddress(record.value, kind) || (lists.value[kind][0]?.url ?? '')
    return { avatar, cover, hovering: hover !== null }
  })

  const hover = (kind, item) => (hovered.value = { kind, item })
  const leave = () => (hovered.value = null)

  function selectTab(kind) {
    tab.value = kind
    hovered.value = null
  }

  async function choose(kind, item) {
    if (applying.value) return
    const update = decorUpdate(kind, item)
    if (update.error) {
      notify.warning(update.error)
      return
    }
    const { field, done } = DECOR_KINDS[kind]
    const previous = record.value
    record.value = { ...previous, [field]: item.url }
    applying.value = `${kind}:${item.id || item.url}`
    try {
      const answered = await updateProfile(update.fields)
      const next = { ...(answered && typeof answered === 'object' ? answered : record.value), [field]: item.url }
      record.value = next
      user.store(next)
      notify.success(done)
      emit('profile-changed', { field, url: item.url })
      user.broadcast()
    } catch (failure) {
      record.value = previous
      notify.error(errorMessage(failure, UPDATE_FAILED))
    } finally {
      applying.value = ''
    }
  }

  return { record, lists, loaded, loading, tab, hovered, applying, items, preview, isCurrent, load, hover, leave, selectTab, choose }
}
