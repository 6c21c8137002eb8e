/*
 * The applicant's contract copies: images or PDF, at most nine, each at most 20 MiB,
 * uploaded one by one; duplicates (same name and size) skipped; removable until submitted.
 * Existing copies (their upload ids and addresses) start the list. `texts` lets another
 * party's editor (HR's) word the refusals and the success its own way.
 */
import { errorMessage } from '../../../api/envelope.js'
import { useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import { formatBytes } from '../../../shared/format/sizes.js'
import { COPY_LIMIT, COPY_MAX_BYTES, isCopyFile } from '../onboardingRules.js'

const APPLICANT_TEXTS = Object.freeze({
  tooLarge: (size) => `单个合同文件不能超过 20MB（${formatBytes(size)}）`,
  uploaded: '附件已添加，请确认无误后提交',
})

export function useContractCopies({ upload, notify, limitText = '申请人合同副本最多添加 9 个附件', texts = APPLICANT_TEXTS }) {
  // One upload at a time, each said as it ends.
  let queue = Promise.resolve()
  function send(file) {
    const run = queue.then(async () => {
      try {
        const result = await upload(file)
        notify.success(texts.uploaded)
        return result
      } catch (failure) {
        notify.error(errorMessage(failure, '上传失败'))
        throw failure
      }
    })
    queue = run.catch(() => {})
    return run
  }
  const copies = useUploadTiles({ upload: send, max: COPY_LIMIT, maxBytes: COPY_MAX_BYTES, accept: isCopyFile, checkId: () => true, preview: false })
  const { tiles: items, uploading, ossIds } = copies

  const reset = (ids = [], urls = []) => copies.reset(ids.map((ossId, i) => ({ ossId, url: urls[i] ?? '', name: `附件 ${i + 1}` })))

  // Answers when the taken files are uploaded. A file already listed (same name and size) is skipped.
  function add(files) {
    const fresh = []
    for (const file of [...(files ?? [])]) {
      const listed = [...items.value, ...fresh].some((item) => item.name === file.name && item.size === file.size)
      if (!listed) fresh.push(file)
    }
    const { refused, settled } = copies.add(fresh)
    for (let n = 0; n < refused.type.length; n += 1) notify.warning('只能上传合同照片或 PDF 文件')
    for (const file of refused.size) notify.warning(texts.tooLarge(file.size))
    if (refused.count.length) notify.warning(limitText)
    return settled
  }

  const remove = (id) => copies.remove(items.value.find((item) => item.id === id))

  // The refusal of a submit, else ''.
  function submitRefusal() {
    if (uploading.value) return '附件仍在上传，请稍候再提交'
    if (ossIds.value.length === 0) return '请先添加合同副本'
    return ''
  }

  return { items, uploading, ossIds, reset, add, remove, submitRefusal }
}
