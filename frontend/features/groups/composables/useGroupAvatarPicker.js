// The group face picker's state: the default avatars, the face shown, and applying a
// choice. In select-only mode (the create dialog) a choice is only handed back; otherwise
// the chat group takes the address and the marketplace record the storage id, and the
// open views of the group reload. `deps`: { chat, repository, loadDefaults, upload, toast }.
import { computed, ref } from 'vue'
import { useRecord } from '../../../shared/composables/useRecord.js'

export const MISSING_OSS_ID = '默认头像资源缺少 OSS ID，无法同步到业务资料'

export function useGroupAvatarPicker(deps) {
  const defaultList = useRecord(async () => {
    const list = await deps.loadDefaults()
    return Array.isArray(list) ? list.filter((avatar) => avatar?.url) : []
  })
  const defaults = computed(() => defaultList.data.value ?? [])
  // idle | loading | failed | ready
  const defaultsState = computed(() => {
    if (defaultList.loading.value) return 'loading'
    if (defaultList.failure.value) return 'failed'
    return defaultList.loaded.value ? 'ready' : 'idle'
  })
  const defaultsError = computed(() => defaultList.failure.value?.message || '加载默认头像失败')
  const face = ref('') // the address shown as the current or chosen face
  const busy = ref(false)

  const loadDefaults = () => defaultList.load()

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
