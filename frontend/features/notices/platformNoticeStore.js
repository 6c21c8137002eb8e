// The business notices' numbers for the whole run: `revision` grows with every change
// announced (views of orders and the provider desk reload on it), `unreadTotal` and
// `actionRequired` feed the list's "平台通知" entry, the side badge and attention.
import { readonly, ref } from 'vue'
import { businessNoticeRepository } from './businessNoticeRepository.js'

const nonNegative = (value) => (Number.isInteger(value) && value > 0 ? value : 0)

/** deps (optional): repository (businessNoticeRepository). */
export function createPlatformNoticeStore(deps = {}) {
  const repository = deps.repository ?? businessNoticeRepository
  const revision = ref(0)
  const unreadTotal = ref(0)
  const actionRequired = ref(0)
  let running = null
  let generation = 0

  // One load at a time: a call while one runs joins it. Failures keep the numbers.
  function refreshNoticeUnread() {
    if (running) return running
    const mine = generation
    running = repository
      .unreadCounts()
      .then(
        (counts) => {
          if (mine !== generation) return
          unreadTotal.value = nonNegative(counts?.total)
          actionRequired.value = nonNegative(counts?.actionRequired)
        },
        () => {},
      )
      .finally(() => (running = null))
    return running
  }

  function bumpNoticeRevision() {
    revision.value += 1
    return refreshNoticeUnread()
  }

  // Another account: its numbers start from nothing (an answer for the old one is dropped).
  function reset() {
    generation += 1
    running = null
    unreadTotal.value = 0
    actionRequired.value = 0
  }

  return {
    revision: readonly(revision),
    unreadTotal: readonly(unreadTotal),
    actionRequired: readonly(actionRequired),
    refreshNoticeUnread,
    bumpNoticeRevision,
    reset,
  }
}

export const platformNoticeStore = createPlatformNoticeStore()
export const bumpNoticeRevision = () => platformNoticeStore.bumpNoticeRevision()
export const refreshNoticeUnread = () => platformNoticeStore.refreshNoticeUnread()
// A read-only ref of the revision, for views that reload when it grows.
export const usePlatformNoticeRevision = () => platformNoticeStore.revision
