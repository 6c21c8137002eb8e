// @vitest-environment node
// The attachment tray: nine at most, each file checked, kinds by type, previews released.
import { describe, expect, it, vi } from 'vitest'
import { attachmentKindOf, createAttachmentTray, formatAttachmentSize } from '../attachmentTray.js'

const image = (name = 'a.png') => new File(['png'], name, { type: 'image/png' })

function tray(validate) {
  let url = 0
  const released = []
  const created = createAttachmentTray({
    createUrl: () => `blob:${++url}`,
    releaseUrl: (value) => released.push(value),
    now: () => 5,
    ...(validate ? { validate } : {}),
  })
  return { tray: created, released }
}

describe('the attachment tray', () => {
  it('takes nine of ten pasted images and reports the limit once', () => {
    const { tray: t } = tray()
    const { added, errors } = t.add(Array.from({ length: 10 }, (_, i) => image(`p${i}.png`)))
    expect(added).toHaveLength(9)
    expect(t.items.value.map((item) => item.id)).toEqual(Array.from({ length: 9 }, (_, i) => `att-5-${i + 1}`))
    expect(errors).toEqual(['一次最多发送 9 个附件'])
    expect(t.add([image()]).errors).toEqual(['一次最多发送 9 个附件'])
  })

  it('names each refused file with its reason and keeps the others', () => {
    const { tray: t } = tray()
    const { added, errors } = t.add([new File([], 'empty.txt'), new File([], ' '), image()])
    expect(added.map((item) => item.kind)).toEqual(['image'])
    expect(errors).toEqual(['empty.txt：文件为空，无法发送', '文件：文件为空，无法发送'])
    const silent = tray(() => {
      throw new Error('')
    }).tray
    expect(silent.add([image()]).errors).toEqual(['a.png：文件无法发送'])
  })

  it('refuses everything while a message is edited', () => {
    const { tray: t } = tray()
    expect(t.add([image()], { editing: true })).toEqual({ added: [], errors: ['编辑模式下暂不支持发送图片、视频或文件'] })
    expect(t.items.value).toEqual([])
  })

  it('releases previews when items go, one by one, the last, or all', () => {
    const { tray: t, released } = tray()
    t.add([image(), new File(['v'], 'clip.mp4', { type: 'video/mp4' }), new File(['z'], 'notes.zip')])
    expect(t.items.value.map((item) => [item.kind, item.previewUrl])).toEqual([
      ['image', 'blob:1'],
      ['video', 'blob:2'],
      ['file', ''],
    ])
    t.removeLast()
    t.remove(t.items.value[0].id)
    expect(released).toEqual(['blob:1'])
    const taken = t.take()
    expect(taken.map((item) => item.kind)).toEqual(['video'])
    expect(released).toEqual(['blob:1', 'blob:2'])
    expect(t.items.value).toEqual([])
  })

  it.each([
    [new File(['x'], 'a.gif', { type: 'image/gif' }), 'image'],
    [new File(['x'], 'a.heic', { type: 'image/heic' }), 'file'],
    [new File(['x'], 'a.mov'), 'video'],
    [new File(['x'], 'a.webm', { type: 'video/webm' }), 'file'],
    [new File(['x'], 'a.txt'), 'file'],
  ])('%s is a %s attachment', (file, kind) => {
    expect(attachmentKindOf(file)).toBe(kind)
  })

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(formatAttachmentSize(bytes)).toBe(text)
  })

  it('uses the chat rules by default', () => {
    const t = createAttachmentTray({ createUrl: vi.fn(() => 'blob:x'), releaseUrl: vi.fn() })
    expect(t.add([new File([new Uint8Array(1)], 'big.bin')]).added).toHaveLength(1)
  })
})
