// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick } from 'vue'
import { MAX_SCREENSHOT_BYTES, useReportDialog } from '../composables/useReportDialog.js'

const deferred = () => {
  let resolve, reject
  const promise = new Promise((ok, no) => ((resolve = ok), (reject = no)))
  return { promise, resolve, reject }
}
const flush = async () => {
  for (let i = 0; i < 5; i++) await nextTick()
}
const reason = (code, fields = {}) => ({
  code,
  name: code,
  description: '',
  contentRequired: false,
  evidenceMaxCount: 9,
  contentMaxLength: 1000,
  submitTip: '',
  ...fields,
})
const picture = (name, size = 10) => ({ name, size, type: 'image/png' })

function setup({ repository = {}, uploadFile } = {}) {
  const toast = { info: vi.fn(), warning: vi.fn(), error: vi.fn() }
  const released = []
  const deps = {
    repository: {
      reasons: vi.fn(async () => [reason('ABUSE'), reason('FRAUD', { contentRequired: true, evidenceMaxCount: 2 })]),
      resolveTarget: vi.fn(async (account) => ({ publicUserId: account, username: account, nickname: '对方' })),
      submit: vi.fn(async () => {}),
      ...repository,
    },
    uploadFile: uploadFile ?? vi.fn(async (file) => ({ url: `http://127.0.0.1/files/${file.name}`, ossId: `id-${file.name}` })),
    toast,
    previews: { create: (file) => `blob:${file.name}`, release: (url) => released.push(url) },
  }
  const dialog = effectScope().run(() => useReportDialog(deps))
  return { dialog, toast, released, ...deps }
}

describe('the report dialog', () => {
  it('ignores a context without a scene, and drops the reasons of an older open that arrive late', async () => {
    const first = deferred()
    const { dialog, repository } = setup({
      repository: {
        reasons: vi
          .fn()
          .mockReturnValueOnce(first.promise)
          .mockResolvedValue([reason('FRAUD')]),
      },
    })
    await dialog.open({ targetPublicUserId: '2' })
    expect(dialog.state.open).toBe(false)

    const older = dialog.open({ sceneType: 'CHAT', targetPublicUserId: '2' })
    await dialog.open({ sceneType: 'ORDER' })
    first.resolve([reason('ABUSE')])
    await older
    expect(dialog.state.reasons.map((item) => item.code)).toEqual(['FRAUD'])
    expect([dialog.state.loading, dialog.state.target, dialog.state.searchText]).toEqual([false, null, ''])
    expect(repository.resolveTarget).toHaveBeenCalledTimes(1)
  })

  it('keeps as many pictures as there are places, skips those over 5 MiB, and uploads each at once', async () => {
    const { dialog, toast, uploadFile } = setup()
    await dialog.open({ sceneType: 'CHAT', targetPublicUserId: '2' })
    const files = Array.from({ length: 12 }, (_, i) => picture(`p${i}`, i === 3 ? MAX_SCREENSHOT_BYTES + 1 : 10))
    dialog.addFiles([{ name: 'a.txt', size: 1, type: 'text/plain' }, ...files])
    await flush()
    // The picture over 5 MiB takes no place.
    expect(dialog.state.shots.map((shot) => shot.file.name)).toEqual(['p0', 'p1', 'p2', 'p4', 'p5', 'p6', 'p7', 'p8', 'p9'])
    expect(toast.warning).toHaveBeenCalledWith('单张图片不能超过 5MB')
    expect(uploadFile).toHaveBeenCalledTimes(9)
    expect(dialog.state.shots.every((shot) => shot.status === 'done')).toBe(true)
  })

  it('checks before submitting, in order, and sends the uploaded ids in tile order', async () => {
    const failing = deferred()
    const uploads = [Promise.resolve({ ossId: '11' }), failing.promise, Promise.resolve({ ossId: '33' })]
    const { dialog, toast, repository, released } = setup({ uploadFile: vi.fn(() => uploads.shift()) })
    await dialog.open({ sceneType: 'CHAT' })
    const lastWarning = () => toast.warning.mock.calls.at(-1)?.[0]

    await dialog.submit()
    expect(lastWarning()).toBe('请先确认被举报用户')
    await dialog.searchTarget()
    expect(lastWarning()).toBe('请输入对方账号或用户 ID')
    dialog.state.searchText = ' demo2 '
    expect(dialog.edited.value).toBe(true)
    await dialog.searchTarget()
    await dialog.submit()
    expect(lastWarning()).toBe('请选择举报类型')
    dialog.state.reasonCode = 'FRAUD'
    await dialog.submit()
    expect(lastWarning()).toBe('请按要求上传举报截图')
    dialog.addFiles([picture('a'), picture('b'), picture('c')])
    await dialog.submit()
    expect(toast.info).toHaveBeenCalledWith('截图上传中，请稍候')
    expect(dialog.state.shots).toHaveLength(2)

    failing.reject(new Error(''))
    await flush()
    expect(dialog.state.shots[1]).toMatchObject({ status: 'failed', error: '上传失败' })
    await dialog.submit()
    expect(lastWarning()).toBe('有截图上传失败，请点击重试或删除后再提交')
    dialog.removeShot(dialog.state.shots[1])
    expect(released).toEqual(['blob:b'])
    await dialog.submit()
    expect(lastWarning()).toBe('请填写举报描述')

    dialog.state.content = '  私下转账  '
    expect(dialog.closeFromBackdrop()).toBe(false)
    await dialog.submit()
    expect(repository.submit).toHaveBeenCalledWith({ sceneType: 'CHAT' }, 'demo2', 'FRAUD', '私下转账', ['11'])
    expect([dialog.state.submitted, dialog.edited.value]).toEqual([true, false])
    expect(dialog.closeFromBackdrop()).toBe(true)
    expect(released).toEqual(['blob:b', 'blob:a'])
  })

  it('keeps the form when the submit fails and shows the server’s words', async () => {
    const { dialog, toast } = setup({ repository: { submit: vi.fn(async () => Promise.reject(new Error('举报截图无效，请重新上传'))) } })
    await dialog.open({ sceneType: 'CHAT', targetPublicUserId: '2' })
    dialog.state.reasonCode = 'ABUSE'
    dialog.addFiles([picture('a')])
    await flush()
    await dialog.submit()
    expect(toast.error).toHaveBeenCalledWith('举报截图无效，请重新上传')
    expect([dialog.state.submitted, dialog.state.shots.length, dialog.state.open]).toEqual([false, 1, true])
  })
})
