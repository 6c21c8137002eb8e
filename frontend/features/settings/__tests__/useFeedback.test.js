// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { FEEDBACK_MAX_IMAGE_BYTES, useFeedback } from '../composables/useFeedback.js'

const file = (name, size = 1024) => ({ name, size, lastModified: 7 })

function setup({ repository = {}, uploadFile } = {}) {
  const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }
  const repo = {
    getContact: vi.fn(async () => ({ feedbackDisabled: false, feedbackTips: '' })),
    loadFeedbacks: vi.fn(async () => []),
    submitFeedback: vi.fn(async () => true),
    ...repository,
  }
  const released = []
  const upload = uploadFile ?? vi.fn(async (f, { onProgress }) => (onProgress(1), { url: `https://oss.example/${f.name}` }))
  const feedback = useFeedback({
    repository: repo,
    uploadFile: upload,
    notify,
    platform: () => 'windows',
    readVersion: async () => '1.4.0',
    makePreview: (f) => `blob:${f.name}`,
    releasePreview: (url) => released.push(url),
  })
  return { feedback, notify, repo, upload, released }
}

describe('useFeedback', () => {
  it('cuts content at 2000 and contact at 128 code points', () => {
    const { feedback } = setup()
    feedback.setContent('😀'.repeat(2001))
    feedback.setContact('a'.repeat(129))
    expect([...feedback.form.content]).toHaveLength(2000)
    expect(feedback.form.contact).toHaveLength(128)
  })

  it('adds pictures up to six, skips those over 5 MiB with a warning, and refuses a seventh', () => {
    const { feedback, notify } = setup()
    feedback.addFiles([file('a'), file('b')])
    feedback.addFiles([file('big.png', FEEDBACK_MAX_IMAGE_BYTES + 1), file('edge', FEEDBACK_MAX_IMAGE_BYTES), ...'cdefgh'.split('').map((n) => file(n))])
    expect(notify.warning).toHaveBeenCalledWith('big.png 超过 5MB')
    expect(feedback.pictures.value.map((p) => p.file.name)).toEqual(['a', 'b', 'edge', 'c', 'd', 'e'])
    expect(feedback.pictures.value[0].id).toMatch(/^a-1024-7[0-9a-z]{6}$/)
    expect(feedback.beginAddPictures()).toBe(false)
    expect(notify.warning).toHaveBeenLastCalledWith('最多添加 6 张图片')
  })

  it('uploads the pictures in order before submitting and sends their addresses', async () => {
    const { feedback, notify, repo, released } = setup()
    await feedback.start()
    feedback.addFiles([file('a'), file('b')])
    feedback.setContent('  卡顿  ')
    feedback.setContact(' qq 123 ')
    await feedback.submit()
    expect(repo.submitFeedback).toHaveBeenCalledWith(
      'windows',
      '1.4.0',
      undefined,
      undefined,
      'qq 123',
      '卡顿',
      JSON.stringify(['https://oss.example/a', 'https://oss.example/b']),
    )
    expect(notify.success).toHaveBeenCalledWith('反馈已提交，我们会认真查看')
    expect(feedback.pictures.value).toEqual([])
    expect(released).toEqual(['blob:a', 'blob:b'])
    expect(feedback.form.content).toBe('')
    expect(repo.loadFeedbacks).toHaveBeenCalledTimes(2)
  })

  it('stops at the first failed upload, keeps its error and retries it on demand', async () => {
    let fail = true
    const uploadFile = vi.fn(async (f) => {
      if (f.name === 'b' && fail) throw new Error('')
      return { url: `https://oss.example/${f.name}` }
    })
    const { feedback, notify, repo } = setup({ uploadFile })
    feedback.addFiles([file('a'), file('b'), file('c')])
    feedback.setContent('x')
    await feedback.submit()
    expect(notify.warning).toHaveBeenCalledWith('有图片上传失败，点击图片重试')
    expect(uploadFile.mock.calls.map(([f]) => f.name)).toEqual(['a', 'b'])
    expect(feedback.pictures.value[1].error).toBe('上传失败')
    expect(repo.submitFeedback).not.toHaveBeenCalled()
    fail = false
    feedback.retryPicture(feedback.pictures.value[1].id)
    await Promise.resolve()
    await Promise.resolve()
    expect(feedback.pictures.value[1].url).toBe('https://oss.example/b')
  })

  it.each([
    ['empty content', {}, '   ', 'warning', '请填写反馈内容'],
    ['a closed channel', { getContact: async () => ({ feedbackDisabled: true, feedbackTips: '系统维护中' }) }, 'x', 'warning', '系统维护中'],
    ['a refused submission', { submitFeedback: async () => false }, 'x', 'error', '提交反馈失败'],
  ])('does not send with %s', async (_, repository, content, kind, message) => {
    const { feedback, notify } = setup({ repository })
    await feedback.start()
    feedback.setContent(content)
    await feedback.submit()
    expect(notify[kind]).toHaveBeenCalledWith(message)
    expect(feedback.form.content).toBe(content)
  })

  it('toasts a failed history load with the fallback text', async () => {
    const { feedback, notify } = setup({ repository: { loadFeedbacks: async () => Promise.reject(new Error(' ')) } })
    await feedback.start()
    expect(notify.error).toHaveBeenCalledWith('获取反馈记录失败')
    expect(feedback.loading.value).toBe(false)
    expect(feedback.statusLabel({ status: 'closed', reply: '已修复' })).toBe('已回复')
  })
})
