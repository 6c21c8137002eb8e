/*
 * The workspace's update check: silent once per page life after the workspace mounts,
 * or asked for from the "更多" menu. An optional update the user postponed stays quiet
 * for a day on silent checks; a forced update with an address cannot be put off. The
 * update gate opens once the silent check ends without a prompt or the prompt closes:
 * the announcement popup waits for it.
 */
import { computed, reactive } from 'vue'
import { openWebUrl } from '../../../app/bridge/openExternal.js'
import { desktopUpdateController, startDesktopUpdate } from '../../about/index.js'

export const UPDATE_COOLDOWN_MS = 86_400_000
export const UPDATE_CHANNEL = 'v2'
export const UpdateCheckTexts = Object.freeze({
  upToDate: '已是最新版本',
  failed: '检查更新失败',
  openFailed: '暂时无法打开更新链接',
})

// "update_prompt_cooldown_" + platform + "_" + the version with every character but
// letters, digits, "_" and "-" as "_" + "_" + the build (0 without one).
export function updateCooldownKey(platform, latestVersion, latestBuild) {
  const version = String(latestVersion ?? '').replace(/[^A-Za-z0-9_-]/g, '_')
  const build = String(latestBuild ?? '').trim() || '0'
  return `update_prompt_cooldown_${platform}_${version}_${build}`
}

const errorText = (error) => (typeof error?.message === 'string' ? error.message.trim() : '')

export function createUpdateCheck({
  repository,
  readVersion,
  platform,
  store,
  notify,
  now = () => Date.now(),
  controller = desktopUpdateController,
  openUrl = openWebUrl,
}) {
  const state = reactive({ running: false, prompt: null })
  let releaseGate
  const gate = new Promise((resolve) => (releaseGate = resolve))

  const forcedWithAddress = computed(() => Boolean(state.prompt?.forceUpdate && state.prompt.updateUrl))
  const dismissible = computed(() => state.prompt !== null && !forcedWithAddress.value && !controller.busy.value)

  async function run(manual) {
    if (state.running) return
    state.running = true
    let prompted = false
    try {
      const version = String(
        (await Promise.resolve()
          .then(readVersion)
          .catch(() => '')) ?? '',
      ).trim()
      const answer = await repository.checkUpdate(platform(), version || undefined, undefined, UPDATE_CHANNEL)
      if (!answer.hasUpdate) {
        if (manual) notify.info(UpdateCheckTexts.upToDate)
        return
      }
      if (!manual && !answer.forceUpdate) {
        const until = Number(store.get(updateCooldownKey(platform(), answer.latestVersion, answer.latestBuild)))
        if (Number.isFinite(until) && until > now()) return
      }
      state.prompt = { ...answer, platform: platform(), currentVersion: version }
      prompted = true
    } catch (error) {
      if (manual) notify.warning(errorText(error) || UpdateCheckTexts.failed)
    } finally {
      state.running = false
      if (!manual && !prompted) releaseGate()
    }
  }

  function close() {
    state.prompt = null
    releaseGate()
  }

  // "以后再说", the mask or Escape.
  function dismiss() {
    const prompt = state.prompt
    if (!prompt || !dismissible.value) return
    if (!prompt.forceUpdate) store.set(updateCooldownKey(prompt.platform, prompt.latestVersion, prompt.latestBuild), String(now() + UPDATE_COOLDOWN_MS))
    close()
  }

  async function update() {
    const prompt = state.prompt
    if (!prompt) return
    const opened = await startDesktopUpdate(prompt.updateUrl, { controller, notify, openUrl })
    if (opened === undefined) return
    if (!opened) {
      notify.warning(UpdateCheckTexts.openFailed)
      return
    }
    if (!prompt.forceUpdate && state.prompt === prompt) close()
  }

  return { state, gate, forcedWithAddress, dismissible, busy: controller.busy, progressLabel: controller.progressLabel, run, dismiss, update }
}
