// @vitest-environment node
// Saving the QR card: written only to the path the save dialog answered (nothing when it
// was cancelled), under a name made safe as downloads are; a link that is not http(s) is
// never drawn.
import { describe, expect, it, vi } from 'vitest'
import { qrFileName, renderGroupQrCard, saveGroupQrCard } from '../composables/groupQrCard.js'

const PNG = 'data:image/png;base64,iVBORw0KGgo='

describe('saving the QR card', () => {
  it('writes exactly where the save dialog pointed, and nothing when it was cancelled', async () => {
    const writeFile = vi.fn()
    const save = vi.fn().mockResolvedValueOnce('/chosen/place/card.png').mockResolvedValueOnce(null)
    expect(await saveGroupQrCard(PNG, '100001', { desktop: true, save, writeFile, download: vi.fn() })).toBe(true)
    expect(save.mock.calls[0][0]).toMatchObject({
      title: '保存群二维码',
      defaultPath: 'korvan_group_qr_100001.png',
      filters: [{ name: 'PNG', extensions: ['png'] }],
    })
    expect(writeFile).toHaveBeenCalledTimes(1)
    expect(writeFile.mock.calls[0][0]).toBe('/chosen/place/card.png')
    expect([...writeFile.mock.calls[0][1].slice(0, 4)]).toEqual([0x89, 0x50, 0x4e, 0x47])
    expect(await saveGroupQrCard(PNG, '100001', { desktop: true, save, writeFile, download: vi.fn() })).toBe(false)
    expect(writeFile).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['100001', 'korvan_group_qr_100001.png'],
    ['../../evil', 'korvan_group_qr_.._.._evil.png'],
    ['a\u202Egnp.exe', 'korvan_group_qr_agnp.exe.png'],
    ['', 'korvan_group_qr_1700000000000.png'],
  ])('names the picture of group %j %s', (groupNo, name) => {
    expect(qrFileName(groupNo, 1_700_000_000_000)).toBe(name)
  })

  it('downloads in a browser page under the same safe name', async () => {
    const download = vi.fn()
    await saveGroupQrCard(PNG, 'x/y', { desktop: false, save: vi.fn(), writeFile: vi.fn(), download })
    expect(download).toHaveBeenCalledWith(PNG, 'korvan_group_qr_x_y.png')
  })

  it('draws nothing for a link that is not http(s)', async () => {
    const face = vi.fn()
    for (const inviteUrl of ['javascript:alert(1)', 'quillo://join?type=group&groupNo=1', ''])
      expect(await renderGroupQrCard({ name: '群', groupNo: '1', faceUrl: 'https://a.example/f.png', inviteUrl }, { face })).toBeNull()
    expect(face).not.toHaveBeenCalled()
  })
})
