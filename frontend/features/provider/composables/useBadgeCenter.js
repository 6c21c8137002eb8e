// The badge centre's state: one load at a time (a load while one runs is ignored), the
// tabs and their counts, the summary, the groups, the owned badges worn first, the
// application records, the detail and apply dialogs, a requested badge opened once it is
// known, and quiet reloads after every change.
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { BadgeFallback } from '../badgeLists.js'
import { CANCEL_QUESTION } from './useBadgeDetail.js'
import { GROUPS, IN_REVIEW, WORN_LIMIT, isOwned, isPending, isWorn } from '../badgeRules.js'

export const CENTER_TABS = Object.freeze([
  { key: 'all', label: '全部' },
  { key: 'mine', label: '我的' },
  { key: 'applications', label: '申请记录' },
])

export function useBadgeCenter({ repository, notify, ask, onChanged = () => {} }) {
  const state = reactive({ items: [], applications: [], loading: false, loaded: false, error: '', tab: 'all' })
  const detailId = ref('')
  const applyId = ref('')
  let requestedId = ''
  let running = null

  const itemOf = (id) => state.items.find((item) => item.id === id) ?? null
  const detail = computed(() => (detailId.value ? itemOf(detailId.value) : null))
  const applying = computed(() => (applyId.value ? itemOf(applyId.value) : null))

  function openRequested() {
    if (!requestedId || !itemOf(requestedId)) return
    detailId.value = requestedId
    requestedId = ''
  }

  function load({ quiet = false } = {}) {
    if (running) return running
    state.loading = true
    running = (async () => {
      try {
        const { items, applications } = await repository.loadCenter()
        Object.assign(state, { items, applications, loaded: true, error: '' })
        openRequested()
      } catch (error) {
        state.error = errorMessage(error, BadgeFallback.center)
        if (state.loaded && !quiet) notify.error(state.error)
      } finally {
        state.loading = false
        running = null
      }
    })()
    return running
  }

  // A badge asked for by id: opened at once when loaded, else after the next load.
  function requestBadge(id) {
    requestedId = id ? String(id) : ''
    if (requestedId && state.loaded) openRequested()
  }

  const owned = computed(() => state.items.filter(isOwned))
  const worn = computed(() => owned.value.filter(isWorn))
  const counts = computed(() => ({ all: state.items.length, mine: owned.value.length, applications: state.applications.length }))
  const summary = computed(() => {
    const total = state.items.length
    const lit = owned.value.length
    return {
      lit,
      total,
      ratio: total > 0 ? Math.min(1, lit / total) : 0,
      wornText:
        worn.value.length > 0 ? `已佩戴 ${worn.value.length}/${WORN_LIMIT}，展示在你的大神卡片和主页上` : '点开已获得的勋章可佩戴，最多 3 个；不佩戴时自动展示',
    }
  })
  const groups = computed(() =>
    GROUPS.map((group) => ({ ...group, items: state.items.filter((item) => item.group === group.key) })).filter((group) => group.items.length),
  )
  const mine = computed(() => [...owned.value].sort((a, b) => Number(isWorn(b)) - Number(isWorn(a))))
  const records = computed(() =>
    [...state.applications]
      .sort((a, b) => (b.appliedTime ?? 0) - (a.appliedTime ?? 0))
      .map((application) => {
        const badge = itemOf(application.badgeId)
        return { application, badge, name: application.badgeName || badge?.displayName || '勋章', inReview: IN_REVIEW.has(application.status) }
      }),
  )
  const reviewingCount = computed(() => records.value.filter((record) => record.inReview).length)
  const dimmed = (item) => !isOwned(item) && !isPending(item)

  function changed() {
    onChanged()
    return load({ quiet: true })
  }

  // A record in review cancelled from the list: the same question, then a quiet reload
  // whatever the answer.
  async function cancelRecord(record) {
    if (!(await ask(CANCEL_QUESTION))) return
    try {
      await repository.cancelApplication(record.application.id, record.application.version)
      notify.success('申请已取消')
      onChanged()
    } catch (error) {
      notify.error(errorMessage(error, BadgeFallback.cancel))
    }
    await load({ quiet: true })
  }

  return {
    state,
    detail,
    applying,
    counts,
    summary,
    groups,
    mine,
    records,
    reviewingCount,
    dimmed,
    load,
    requestBadge,
    changed,
    cancelRecord,
    openDetail: (item) => (detailId.value = item.id),
    closeDetail: () => (detailId.value = ''),
    openApply: (item) => (applyId.value = item.id),
    closeApply: () => (applyId.value = ''),
    // An apply closes both dialogs.
    submitted() {
      applyId.value = ''
      detailId.value = ''
      return changed()
    },
    dialogOpen: () => Boolean(detailId.value || applyId.value),
  }
}
