// The group face picker's state: the default avatars, the face shown, and applying a
// choice. In select-only mode (the create dialog) a choice is only handed back; otherwise
// the chat group takes the address and the marketplace record the storage id, and the
// open views of the group reload. `deps`: { chat, repository, loadDefaults, upload, toast }.
import { ref, shallowRef } from 'vue'

export const MISSING_OSS_ID = '默认头像资源缺少 OSS ID，无法同步到业务资料'

export function useGroupAvatarPicker(deps) {
  const defaults = shallowRef([])
  const defaultsState = ref('idle') // idle | loading | failed | ready
  const defaultsError = ref('')
  const face = ref('') // the address shown as the current or chosen face
  const busy = ref(false)
  let generation = 0

  async function loadDefaults() {
    const mine = ++generation
    defaultsState.value = 'loading'
    try {
      const list = await deps.loadDefaults()
      if (mine !== generation) return
      defaults.value = Array.isArray(list) ? list.filter((avatar) => avatar?.url) : []
      defaultsState.value = 'ready'
    } catch (error) {
      if (mine !== generation) return
      defaultsError.value = error?.message || '加载默认头像失败'
      defaultsState.value = 'failed'
    }
  }

  function reset(current = '') {
    face.value = current
    busy.value = false
  }

  // Applies { url, ossId }; answers the choice when it was taken, null otherwise.
  async function apply(choice, { groupId, selectOnly, failure }) {
    if (selectOnly) {
      face.value = choice.url
      return choice
    }
    try {
      await deps.chat.updateGroupProfile({ groupID: groupId, avatar: choice.url })
      await deps.repository.syncProfile({ imGroupId: groupId, faceOssId: choice.ossId })
      deps.chat.notifyGroupProfileUpdated(groupId)
      face.value = choice.url
      deps.toast.success('群头像已更新')
      return choice
    } catch (error) {
      deps.toast.error(error?.message || failure)
      return null
    }
  }

  // A default avatar: only with its storage id, which the marketplace record needs.
  async function chooseDefault(avatar, options) {
    if (busy.value) return null
    const ossId = String(avatar?.ossId ?? '').trim()
    if (!ossId) {
      deps.toast.error(MISSING_OSS_ID)
      return null
    }
    busy.value = true
    try {
      return await apply({ url: avatar.url, ossId }, { ...options, failure: '群头像更新失败' })
    } finally {
      busy.value = false
    }
  }

  // A cropped picture: uploaded first, then applied like a default one.
  async function uploadCropped(file, options) {
    if (busy.value) return null
    busy.value = true
    try {
      let uploaded
      try {
        uploaded = await deps.upload(file)
      } catch (error) {
        deps.toast.error(error?.message || '群头像上传失败')
        return null
      }
      return await apply({ url: uploaded.url, ossId: uploaded.ossId }, { ...options, failure: '群头像更新失败' })
    } finally {
      busy.value = false
    }
  }

  return { defaults, defaultsState, defaultsError, face, busy, loadDefaults, reset, chooseDefault, uploadCropped }
}
