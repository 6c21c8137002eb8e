/*
 * What the workspace does once per page life, however often it mounts (a sign-out and
 * a new sign-in keep the page): the silent update check and the announcement popup,
 * and the update check they share.
 */
import { getVersion } from '../../app/bridge/plugins.js'
import { runtimePlatform } from '../../app/platform.js'
import { storage } from '../../app/storage.js'
import { toast } from '../../app/ui/toast.js'
import { appSettingRepository } from '../../session/appSettingRepository.js'
import { createUpdateCheck } from './composables/useUpdateCheck.js'

let updateCheck = null
const claimed = new Set()

export function workspaceUpdateCheck() {
  updateCheck ??= createUpdateCheck({ repository: appSettingRepository, readVersion: getVersion, platform: runtimePlatform, store: storage, notify: toast })
  return updateCheck
}

// True the first time `what` is asked for in this page.
export function firstTimeInPage(what) {
  if (claimed.has(what)) return false
  claimed.add(what)
  return true
}
