// The join applications of the groups the user manages, newest first, reloaded on every
// change notice while someone shows them; one decision at a time; a failure reloads the
// list and reports.
import { reactive } from 'vue'
import { imService } from '../../../session/chat/imService.js'

export function createGroupApplications(chat = imService) {
  const state = reactive({ list: [], loading: false, failed: false, busyKey: '' })
  let generation = 0
  let watchers = 0
  let stop = null

  const keyOf = (application) => `${application.groupID}\n${application.applicant}\n${application.addTime}`

  async function load() {
    const mine = ++generation
    state.loading = true
    let list = null
    try {
      list = await chat.getGroupApplications()
    } catch {
      // The list shown stays; the panel says the load failed.
    }
    if (mine !== generation) return
    state.failed = list === null
    if (list) state.list = list
    state.loading = false
  }

  async function decide(application, action, reason = '') {
    if (state.busyKey) return false
    state.busyKey = keyOf(application)
    try {
      await chat.handleGroupApplication(application, action, reason)
      return true
    } catch (error) {
      await load()
      throw error
    } finally {
      state.busyKey = ''
    }
  }

  return {
    state,
    keyOf,
    load,
    agree: (application) => decide(application, 'agree'),
    reject: (application, reason) => decide(application, 'reject', reason),
    // Keeps the list current while a view shows it; answers the release.
    watch() {
      if (watchers++ === 0) stop = chat.on('groupApplicationChanged', () => load())
      load()
      return () => {
        if (--watchers === 0) stop?.()
      }
    },
  }
}

export const groupApplications = createGroupApplications()
