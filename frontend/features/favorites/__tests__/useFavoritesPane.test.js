// @vitest-environment node
// The message favourites' behaviour without mounting: a delete under a filter lowers the
// total and that type's count, a failed copy never opens, senders are asked once, only
// web addresses are previewed or saved.
import { describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick } from 'vue'
import { COPY_FAILED_TEXT, useFavoritesPane } from '../composables/useFavoritesPane.js'
import { favoriteRecord } from '../favoriteRecords.js'

const record = (id, fields = {}) => favoriteRecord({ id, elemType: 3, fromUserId: 'u1', summary: '图片', ...fields })

function setup(rows, counts = { total: 5, text: 2, image: 3, video: 0, file: 0 }) {
  const repository = {
    page: vi.fn(async ({ elemType }) => {
      const shown = rows.filter((row) => !elemType || row.elemType === elemType)
      return { rows: shown, total: shown.length }
    }),
    counts: vi.fn(async () => counts),
    delete: vi.fn(async () => {}),
  }
  const deps = {
    repository,
    profiles: vi.fn(async (ids) => ids.map((userID) => ({ userID, nick: `昵称${userID}`, avatar: '' }))),
    preview: { openImagePreview: vi.fn(), openVideoPreview: vi.fn() },
    download: { requestFileDownload: vi.fn() },
    toast: { success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() },
    raise: vi.fn(),
    clipboard: { writeText: vi.fn(async () => {}) },
  }
  const pane = effectScope().run(() => useFavoritesPane(deps))
  return { pane, deps }
}
const settle = async () => {
  for (let i = 0; i < 5; i++) await nextTick()
}

describe('useFavoritesPane', () => {
  it('deleting under the picture filter lowers the total and the picture count by one', async () => {
    const { pane, deps } = setup([record('1'), record('2', { elemType: 1, summary: '文本' }), record('3')])
    await pane.refresh()
    pane.setFilter('image')
    await settle()
    expect(deps.repository.page).toHaveBeenLastCalledWith({ pageNum: 1, pageSize: 20, elemType: 3 })
    expect(pane.rows.value.map((row) => row.id)).toEqual(['1', '3'])
    await pane.remove(pane.rows.value[0])
    expect(deps.repository.delete).toHaveBeenCalledWith('1')
    expect(pane.counts.value).toEqual({ total: 4, text: 2, image: 2, video: 0, file: 0 })
    expect(pane.rows.value.map((row) => row.id)).toEqual(['3'])
    expect(deps.toast.success).toHaveBeenCalledWith('已取消收藏')
  })

  it('keeps the row and counts when the delete fails', async () => {
    const { pane, deps } = setup([record('1')])
    await pane.refresh()
    deps.repository.delete.mockRejectedValueOnce(new Error(''))
    await pane.remove(pane.rows.value[0])
    expect([pane.rows.value.length, pane.counts.value.total]).toEqual([1, 5])
    expect(deps.toast.error).toHaveBeenCalledWith('删除收藏失败')
  })

  it.each([
    ['picture preview', 'openPreview', record('1', { transferStatus: '2', mediaUrl: 'https://cdn.example/a.png' })],
    ['video preview', 'openPreview', record('1', { elemType: 5, transferStatus: '2', mediaUrl: 'https://cdn.example/a.mp4' })],
    ['file save-as', 'saveAs', record('1', { elemType: 6, transferStatus: '2', originMediaUrl: 'https://cdn.example/a.pdf' })],
    ['voice', 'toggleVoice', record('1', { elemType: 4, transferStatus: '2', mediaUrl: 'https://cdn.example/a.m4a' })],
  ])('a failed copy never opens: %s', (_, action, favorite) => {
    const { pane, deps } = setup([])
    pane[action](favorite)
    expect(deps.toast.warning).toHaveBeenCalledWith(COPY_FAILED_TEXT)
    expect(deps.preview.openImagePreview).not.toHaveBeenCalled()
    expect(deps.preview.openVideoPreview).not.toHaveBeenCalled()
    expect(deps.download.requestFileDownload).not.toHaveBeenCalled()
  })

  it.each([
    ['a copied file saves its copy', { mediaUrl: 'https://cdn.example/c.pdf', originMediaUrl: 'https://origin.example/o.pdf' }, 'https://cdn.example/c.pdf'],
    ['no copy: the original', { originMediaUrl: 'https://origin.example/o.pdf' }, 'https://origin.example/o.pdf'],
    ['a local file is never saved', { originMediaUrl: 'file:///etc/passwd' }, null],
    ['nor a script', { mediaUrl: 'javascript:alert(1)' }, null],
  ])('save-as: %s', (_, fields, url) => {
    const { pane, deps } = setup([])
    pane.saveAs(record('1', { elemType: 6, fileName: 'o.pdf', ...fields }))
    if (url) expect(deps.download.requestFileDownload).toHaveBeenCalledWith({ url, fileName: 'o.pdf', fileSize: 0 })
    else expect(deps.toast.info).toHaveBeenCalledWith('当前文件另存为不可用')
  })

  it('asks each sender once across pages and names rows by the chat nick', async () => {
    const { pane, deps } = setup([record('1'), record('2', { fromUserId: 'u2' }), record('3')])
    await pane.refresh()
    await settle()
    await pane.refresh()
    await settle()
    expect(deps.profiles).toHaveBeenCalledTimes(1)
    expect(deps.profiles).toHaveBeenCalledWith(['u1', 'u2'])
    expect(pane.nickOf(pane.rows.value[1])).toBe('昵称u2')
  })

  it('forwards a favourite through the workspace and copies its text', async () => {
    const { pane, deps } = setup([])
    const favorite = record('9', { elemType: 1, textContent: '你好' })
    pane.forward(favorite)
    expect(deps.raise).toHaveBeenCalledWith('zq:forward-favorite', { favorites: [favorite] })
    await pane.copy(favorite)
    expect(deps.clipboard.writeText).toHaveBeenCalledWith('你好')
    await pane.copy(record('8'))
    expect(deps.toast.info).toHaveBeenCalledWith('当前收藏暂无可复制文本')
  })
})
