/*
 * The applicant's contract copies: images or PDF, at most nine, each at most 20 MiB,
 * uploaded one by one; duplicates (same name and size) skipped; removable until submitted.
 * Existing copies (their upload ids and addresses) start the list. `texts` lets another
 * party's editor (HR's) word the refusals and the success its own way.
 */
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { formatBytes } from '../../../shared/format/sizes.js'
import { COPY_LIMIT, COPY_MAX_BYTES, isCopyFile } from '../onboardingRules.js'

let serial = 0

const APPLICANT_TEXTS = Object.freeze({
  tooLarge: (size) => `单个合同文件不能超过 20MB（${formatBytes(size)}）`,
  uploaded: '附件已添加，请确认无误后提交',
})

export function useContractCopies({ upload, notify, limitText = '申请人合同副本最多添加 9 个附件', texts = APPLICANT_TEXTS }) {
  const items = ref([]) // { key, name, size, url, ossId, state: 'uploading' | 'done' | 'failed' }
  let queue = Promise.resolve()

  const uploading = computed(() => items.value.some((item) => item.state === 'uploading'))
  const ossIds = computed(() => items.value.filter((item) => item.state === 'done').map((item) => item.ossId))

  function reset(ids = [], urls = []) {
    items.value = ids.map((ossId, i) => ({ key: `copy-${++serial}`, name: `附件 ${i + 1}`, size: 0, url: urls[i] ?? '', ossId, state: 'done' }))
  }

  function add(files) {
    for (const file of [...(files ?? [])]) {
      if (!isCopyFile(file)) {
        notify.warning('只能上传合同照片或 PDF 文件')
        continue
      }
      if (file.size > COPY_MAX_BYTES) {
        notify.warning(texts.tooLarge(file.size))
        continue
      }
      if (items.value.some((item) => item.name === file.name && item.size === file.size)) continue
      if (items.value.length >= COPY_LIMIT) {
        notify.warning(limitText)
        break
      }
      const item = { key: `copy-${++serial}`, name: file.name, size: file.size, url: '', ossId: '', state: 'uploading' }
      items.value = [...items.value, item]
      queue = queue.then(() => send(item.key, file))
    }
    return queue
  }

  async function send(key, file) {
    const patch = (values) => (items.value = items.value.map((item) => (item.key === key ? { ...item, ...values } : item)))
    if (!items.value.some((item) => item.key === key)) return
    try {
      const result = await upload(file)
      patch({ state: 'done', ossId: result.ossId, url: result.url })
      notify.success(texts.uploaded)
    } catch (failure) {
      patch({ state: 'failed' })
      notify.error(errorMessage(failure, '上传失败'))
    }
  }

  const remove = (key) => (items.value = items.value.filter((item) => item.key !== key))

  // The refusal of a submit, else ''.
  function submitRefusal() {
    if (uploading.value) return '附件仍在上传，请稍候再提交'
    if (ossIds.value.length === 0) return '请先添加合同副本'
    return ''
  }

  return { items, uploading, ossIds, reset, add, remove, submitRefusal }
}
