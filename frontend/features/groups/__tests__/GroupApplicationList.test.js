// The join applications panel over a fake chat client: a failed load says so instead
// of reading as an empty list, and the next load that works replaces the notice; the
// names others chose are isolated inside our sentences.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { toast } from '../../../app/ui/toast.js'
import { mount, unmountAll } from '../../../test/mount.js'
import GroupApplicationList from '../components/GroupApplicationList.vue'
import { createGroupApplications } from '../stores/groupApplications.js'

const settle = async () => {
  for (let i = 0; i < 4; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}
const shown = () => document.querySelector('[data-testid="group-applications"]').textContent

describe('GroupApplicationList', () => {
  afterEach(() => unmountAll())

  it('shows 加载失败 when the load fails, and the list once a reload works', async () => {
    let notify = null
    const chat = {
      on: (name, listener) => ((notify = listener), () => {}),
      getGroupApplications: vi
        .fn()
        .mockRejectedValueOnce(new Error('network down'))
        .mockResolvedValueOnce([{ groupID: 'g1', groupName: '开黑群', applicant: 'u9', applicantNick: '小白', addTime: 1 }]),
    }
    mount(GroupApplicationList, { store: createGroupApplications(chat) })
    await settle()
    expect(shown()).toContain('加载失败')
    expect(shown()).not.toContain('暂无待处理的入群申请')
    notify()
    await settle()
    expect(shown()).not.toContain('加载失败')
    expect(shown()).toContain('小白')
  })

  it('isolates the group and the applicant inside the line and the toast', async () => {
    const success = vi.spyOn(toast, 'success').mockImplementation(() => {})
    const application = { groupID: 'g1', groupName: '开黑\u202E群', applicant: 'u9', applicantNick: '小白\u202E', addTime: 1 }
    const chat = { on: () => () => {}, getGroupApplications: vi.fn(async () => [application]), handleGroupApplication: vi.fn(async () => {}) }
    mount(GroupApplicationList, { store: createGroupApplications(chat) })
    await settle()
    expect(document.querySelector('.application-what').textContent.trim()).toBe('申请加入「\u2068开黑群\u2069」')
    ;[...document.querySelectorAll('button')].find((button) => button.textContent.trim() === '同意').click()
    await settle()
    expect(success).toHaveBeenCalledWith('已同意 \u2068小白\u2069 入群')
    success.mockRestore()
  })
})
