// @vitest-environment node
// The dialogs' behaviour without mounting: the detail's one action and its calls, the
// apply form's evidence bounds, the "avatar" crop queue, uploads with retries and the
// checks before an application is sent.
import { describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { badgeFrom } from '../badgeRules.js'
import { Tile, applyTexts, evidenceBounds, useBadgeApply } from '../composables/useBadgeApply.js'
import { detailAction, unavailableReason, useBadgeDetail } from '../composables/useBadgeDetail.js'

const badge = (fields = {}, state = {}) => ({
  ...badgeFrom({ id: '5', badgeCode: 'rank', badgeName: '段位认证', acquisitionMode: 'APPLY', applicationEnabled: true, evidenceMaxCount: 2, ...fields }),
  ...state,
})
const notifier = () => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() })
const image = (name, size = 10) => new File([new Uint8Array(size)], name, { type: 'image/png' })
const urls = { createObjectURL: (file) => `blob:${file.name}`, revokeObjectURL: () => {} }
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the detail action', () => {
  const owned = { userBadgeId: '9', myStatus: 'EARNED' }
  it.each([
    ['pending', badge({}, { pendingApplicationId: '3', myStatus: 'PENDING' }), 'cancel', '取消申请'],
    ['an owned "avatar"', badge({ badgeCode: 'avatar' }, owned), 'apply', '管理认证照片'],
    ['owned and worn', badge({}, { ...owned, worn: true }), 'unwear', '取消佩戴'],
    ['owned', badge({}, owned), 'wear', '佩戴'],
    ['open to apply', badge(), 'apply', '申请这枚勋章'],
    [
      'bound to a service it lacks',
      badge({ requiresServiceType: 'COACHING' }, { serviceEligible: false, ineligibilityReason: '练服务授权已撤销' }),
      'unavailable',
      '暂不可申请',
    ],
  ])('%s: %s', (_, item, kind, text) => expect(detailAction(item)).toMatchObject({ kind, text }))

  it('offers nothing for a granted badge the user lacks, and explains a service-bound one', () => {
    expect(detailAction(badge({ acquisitionMode: 'MANUAL' }))).toBeNull()
    expect(unavailableReason(badge({ requiresServiceType: 'COACHING' }, { serviceEligible: false }))).toBe('当前账号暂不具备对应服务资格')
  })

  it('cancels only after the question, and shows a refused wear without changing anything', async () => {
    const repository = { cancelApplication: vi.fn().mockResolvedValue(null), wear: vi.fn().mockRejectedValue(new Error('最多佩戴 3 个勋章，请先取消一个')) }
    const notify = notifier()
    const emit = vi.fn()
    let answer = false
    const pending = badge({}, { pendingApplicationId: '3', pendingApplicationVersion: 2, myStatus: 'PENDING' })
    const detail = useBadgeDetail({ item: () => pending, repository, notify, ask: async () => answer, emit })
    await detail.act()
    expect(repository.cancelApplication).not.toHaveBeenCalled()
    answer = true
    await detail.act()
    expect(repository.cancelApplication).toHaveBeenCalledWith('3', 2)
    expect(emit.mock.calls.map(([event]) => event)).toEqual(['changed', 'close'])

    const wearing = useBadgeDetail({ item: () => badge({}, { userBadgeId: '9', myStatus: 'EARNED' }), repository, notify, ask: async () => true, emit })
    await wearing.act()
    expect(repository.wear).toHaveBeenCalledWith('9', true)
    expect(notify.error).toHaveBeenCalledWith('最多佩戴 3 个勋章，请先取消一个')
    expect(emit).toHaveBeenCalledTimes(2)
  })
})

describe('the apply form', () => {
  const setup = (item, { upload } = {}) => {
    const repository = { apply: vi.fn().mockResolvedValue({ id: '1' }) }
    let next = 100
    const uploads = { uploadFile: upload ?? vi.fn(async () => ({ ossId: String(next++), url: `https://x/${next}` })) }
    const notify = notifier()
    const form = useBadgeApply({ item: () => item, repository, uploads, compress: async (file) => file, notify, urls })
    return { form, repository, uploads, notify }
  }

  it('takes up to max(max, min) pictures: a maximum of 2 with a minimum of 3 takes 3', async () => {
    const item = badge({ evidenceMaxCount: 2, evidenceMinCount: 3 })
    expect(evidenceBounds(item)).toEqual({ min: 3, max: 3 })
    const { form, notify } = setup(item)
    await form.addFiles([image('a.png'), image('b.png'), image('c.png'), image('d.png'), new File(['x'], 'notes.txt', { type: 'text/plain' })])
    expect(form.tiles.value.map((tile) => tile.file.name)).toEqual(['a.png', 'b.png', 'c.png'])
    expect(notify.warning).toHaveBeenCalledWith('最多上传 3 张凭证')
  })

  it('refuses a picture still over 5 MiB after compression, naming the file', async () => {
    const { form, notify } = setup(badge())
    await form.addFiles([image('huge.png', 5 * 1024 * 1024 + 1)])
    expect(form.tiles.value).toEqual([])
    expect(notify.error).toHaveBeenCalledWith('huge.png 超过 5MB')
  })

  it('crops "avatar" pictures one after another, a cancelled one dropped, the approved ones preloaded', async () => {
    const item = badge(
      { badgeCode: 'avatar', evidenceMaxCount: 3 },
      { userBadgeId: '1', myStatus: 'EARNED', currentEvidenceOssIds: ['77'], currentEvidenceUrls: ['https://x/77'] },
    )
    expect(applyTexts(item)).toMatchObject({ title: '更新段位认证', submit: '提交更新审核', note: '本次提交将整组替换审核通过后的认证照片' })
    const { form, repository } = setup(item)
    expect(form.dirty.value).toBe(false)
    await form.addFiles([image('one.png'), image('two.png')])
    expect([form.crop.visible, form.crop.url]).toEqual([true, 'blob:one.png'])
    form.cropCancelled()
    expect(form.crop.url).toBe('blob:two.png')
    form.cropped(image('two-cropped.jpg'))
    expect(form.crop.visible).toBe(false)
    await settle()
    expect(form.tiles.value.map((tile) => tile.ossId)).toEqual(['77', '100'])
    expect(await form.submit()).toBe(true)
    expect(repository.apply).toHaveBeenCalledWith({ badgeId: '5', gameId: '', formData: {}, evidenceOssIds: ['77', '100'] })
  })

  it('checks in order before sending, retries a failed upload on submit, and sends the game id only when it is digits', async () => {
    const schema = [
      { key: 'gameId', label: '游戏', type: 'SELECT', required: true, options: ['abc', '12'] },
      { key: 'note', label: '说明', type: 'TEXT' },
    ]
    let fail = true
    const upload = vi.fn(async () => {
      if (fail) throw new Error('网络断开')
      return { ossId: '300', url: 'https://x/300' }
    })
    const { form, repository, notify } = setup(badge({ applicationSchema: schema, evidenceMinCount: 1 }), { upload })
    const warned = async () => {
      await form.submit()
      return notify.warning.mock.calls.at(-1)?.[0]
    }
    expect(await warned()).toBe('请填写游戏')
    form.setValue('gameId', 'abc')
    form.setValue('note', '  最高荣耀  ')
    expect(await warned()).toBe('请至少上传 1 张凭证图片')
    await form.addFiles([image('shot.png')])
    await settle()
    expect(form.tiles.value[0]).toMatchObject({ status: Tile.failed, error: '网络断开' })
    expect(await form.submit()).toBe(false)
    expect(notify.error).toHaveBeenLastCalledWith('有凭证上传失败，请点击重试')
    fail = false
    expect(await form.submit()).toBe(true)
    expect(repository.apply).toHaveBeenCalledWith({ badgeId: '5', gameId: '', formData: { note: '最高荣耀' }, evidenceOssIds: ['300'] })
  })

  it('refuses to submit what the user may not apply for, with the reason', async () => {
    const { form, notify, repository } = setup(badge({ requiresServiceType: 'COACHING' }, { serviceEligible: false, ineligibilityReason: '练服务授权已撤销' }))
    await nextTick()
    expect(form.blockedReason.value).toBe('练服务授权已撤销')
    expect(await form.submit()).toBe(false)
    expect(notify.warning).toHaveBeenCalledWith('练服务授权已撤销')
    expect(repository.apply).not.toHaveBeenCalled()
  })
})
