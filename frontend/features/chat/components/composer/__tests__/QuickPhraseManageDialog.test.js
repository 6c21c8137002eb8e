// @vitest-environment happy-dom
// The quick phrase editor's pictures: only pictures are taken, as many as the panel allows;
// a failed upload keeps the phrase from saving until it is retried; the phrase saves with the
// kept pictures first, then the new ones, in order.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'
import QuickPhraseManageDialog from '../QuickPhraseManageDialog.vue'

const toast = vi.hoisted(() => ({ warning: vi.fn(), success: vi.fn(), error: vi.fn() }))
vi.mock('../../../../../app/ui/toast.js', () => ({ toast }))

const uploads = vi.hoisted(() => ({ answers: [] }))
vi.mock('../../../composer/phraseImages.js', async (original) => ({
  ...(await original()),
  uploadPhraseImage: async (file) => {
    const answer = uploads.answers.shift()
    if (answer instanceof Error) throw answer
    return { ossId: answer ?? `oss-${file.name}`, url: `http://127.0.0.1:1/${file.name}` }
  },
}))

const flush = async () => {
  for (let i = 0; i < 6; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}
const picture = (name) => new File(['x'], name, { type: 'image/png' })
const KEPT = { id: 'p1', version: 3, content: '你好', imageOssIds: ['k1'], imageUrls: ['http://127.0.0.1:1/k1.png'] }

function open() {
  const repository = {
    loadPanel: async () => ({
      roles: [{ roleType: 'USER', label: '用户', personal: [KEPT] }],
      defaultRole: 'USER',
      personalLimit: 50,
      maxLength: 500,
      maxImages: 3,
      variableNames: [],
    }),
    createPersonal: vi.fn(async () => {}),
    updatePersonal: vi.fn(async () => {}),
  }
  const { root } = mount(QuickPhraseManageDialog, { open: true, conversationId: 'c2c_u1', peerId: 'u1', repository })
  const paste = async (files) => {
    const event = new Event('paste', { bubbles: true, cancelable: true })
    Object.defineProperty(event, 'clipboardData', { value: { files } })
    root.querySelector('[data-testid="qpm-content"]').dispatchEvent(event)
    await flush()
  }
  const click = async (selector) => {
    root.querySelector(selector).click()
    await flush()
  }
  return { root, repository, paste, click }
}

beforeEach(() => {
  uploads.answers = []
  vi.clearAllMocks()
})
afterEach(unmountAll)

describe('quick phrase pictures', () => {
  it('takes pictures only, up to the panel limit, and says how many it kept', async () => {
    const { root, repository, paste, click } = open()
    await flush()
    await click('[data-testid="qpm-add"]')
    await paste([picture('a.png'), new File(['x'], 'notes.txt', { type: 'text/plain' }), picture('b.png'), picture('c.png'), picture('d.png')])
    expect(root.querySelectorAll('.qpm-image')).toHaveLength(3)
    expect(toast.warning).toHaveBeenCalledWith('每条快捷语最多 3 张图片，已保留前 3 张')
    await click('[data-testid="qpm-save"]')
    expect(repository.createPersonal).toHaveBeenCalledWith({ roleType: 'USER', content: '', imageOssIds: ['oss-a.png', 'oss-b.png', 'oss-c.png'] })
  })

  it('holds the save while an upload failed, and after the retry saves kept then new pictures', async () => {
    const { root, repository, paste, click } = open()
    await flush()
    await click('[title="编辑"]')
    uploads.answers = [new Error('单张图片不能超过 5MB，当前 6.0MB'), 'n1']
    await paste([picture('big.png')])
    expect(root.querySelector('.qpm-retry').title).toBe('单张图片不能超过 5MB，当前 6.0MB')

    await click('[data-testid="qpm-save"]')
    expect(toast.warning).toHaveBeenCalledWith('有图片上传失败，请重试或删除')
    expect(repository.updatePersonal).not.toHaveBeenCalled()

    await click('.qpm-retry')
    await click('[data-testid="qpm-save"]')
    expect(repository.updatePersonal).toHaveBeenCalledWith('USER', { id: 'p1', version: 3, content: '你好', imageOssIds: ['k1', 'n1'] })
  })
})
