// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { useBindOrder } from '../composables/useBindOrder.js'
import { useDecorPage } from '../composables/useDecorPage.js'
import { useReferralPage } from '../composables/useReferralPage.js'
import { DecorKind } from '../decor.js'
import { renderReferralPoster } from '../referralPoster.js'

vi.mock('qrcode', () => ({ default: { toCanvas: vi.fn(async () => {}), toDataURL: vi.fn(async () => 'data:image/png;base64,QR') } }))

const notifier = () => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() })
const deferred = () => {
  let resolve
  let reject
  const promise = new Promise((ok, fail) => ((resolve = ok), (reject = fail)))
  return { promise, resolve, reject }
}

describe('choosing a decoration', () => {
  const COVER = { id: 'pc1', url: 'https://cdn.example/pc1.png', ossId: '8100000001' }
  function page({ updateProfile }) {
    const user = { cached: () => ({ nickname: '演示', profileCardCover: 'https://cdn.example/old.png' }), fresh: vi.fn(), store: vi.fn(), broadcast: vi.fn() }
    const repository = { keptScene: () => null, loadScene: vi.fn(async () => []) }
    const notify = notifier()
    const emit = vi.fn()
    return { decor: useDecorPage({ repository, user, avatars: async () => [], updateProfile, notify, emit }), user, notify, emit }
  }

  it('shows the new cover at once and keeps it once the server takes it', async () => {
    const answer = deferred()
    const { decor, user, notify, emit } = page({ updateProfile: vi.fn(() => answer.promise) })
    const choosing = decor.choose(DecorKind.profileCard, COVER)
    expect(decor.record.value.profileCardCover).toBe(COVER.url)
    // Another choice while one runs does nothing.
    await decor.choose(DecorKind.profileCard, { ...COVER, id: 'pc2', url: 'https://cdn.example/pc2.png' })
    answer.resolve({ nickname: '演示', profileCardCover: 'https://cdn.example/stale.png' })
    await choosing
    expect(decor.record.value.profileCardCover).toBe(COVER.url)
    expect(user.store).toHaveBeenCalledWith(expect.objectContaining({ profileCardCover: COVER.url }))
    expect(notify.success).toHaveBeenCalledWith('资料卡封面已更新')
    expect(emit).toHaveBeenCalledWith('profile-changed', { field: 'profileCardCover', url: COVER.url })
    expect(user.broadcast).toHaveBeenCalledOnce()
  })

  it('takes the previous record back when the update fails, and refuses a cover without a numeric id', async () => {
    const updateProfile = vi.fn(async () => Promise.reject(new Error('资料卡封面无效，请重新上传')))
    const { decor, notify, emit } = page({ updateProfile })
    await decor.choose(DecorKind.profileCard, COVER)
    expect(decor.record.value.profileCardCover).toBe('https://cdn.example/old.png')
    expect(notify.error).toHaveBeenCalledWith('资料卡封面无效，请重新上传')
    expect(emit).not.toHaveBeenCalled()

    await decor.choose(DecorKind.profileCard, { ...COVER, ossId: 'img_1' })
    expect(notify.warning).toHaveBeenCalledWith('该封面资源无效')
    expect(updateProfile).toHaveBeenCalledOnce()
    expect(decor.record.value.profileCardCover).toBe('https://cdn.example/old.png')
  })
})

describe('the referral page', () => {
  it('applies only the newest load and keeps the shown overview when a refresh fails', async () => {
    const answers = [deferred(), deferred(), deferred()]
    let call = 0
    const repository = {
      loadOverview: vi.fn(() => answers[call++].promise),
      loadInvitees: vi.fn(async () => ({ rows: [], total: 0 })),
      levelRanges: vi.fn(async () => []),
    }
    const notify = notifier()
    const referral = useReferralPage({ repository, notify, copyText: vi.fn() })
    const older = referral.load()
    const newer = referral.load()
    answers[1].resolve({ inviteCode: 'NEW', inviteLink: 'https://x/r/NEW' })
    await newer
    answers[0].resolve({ inviteCode: 'OLD', inviteLink: '' })
    await older
    expect(referral.overview.value.inviteCode).toBe('NEW')
    expect(referral.qr.value).toBe('data:image/png;base64,QR')

    const failing = referral.load()
    answers[2].reject(new Error('获取推荐官信息失败'))
    await failing
    expect(referral.overview.value.inviteCode).toBe('NEW')
    expect(referral.error.value).toBe('')
    expect(notify.error).toHaveBeenCalledWith('获取推荐官信息失败')
  })

  it('stops asking for more invitees after an empty page even when the total is larger', async () => {
    const rows = Array.from({ length: 20 }, (_, i) => ({ username: `u${i}` }))
    const loadInvitees = vi.fn(async (pageNum) => ({ rows: pageNum === 1 ? rows : [], total: 45 }))
    const referral = useReferralPage({
      repository: { loadOverview: async () => ({}), loadInvitees, levelRanges: async () => [] },
      notify: notifier(),
      copyText: vi.fn(),
    })
    await referral.load()
    expect(referral.invitees.finished.value).toBe(false)
    await referral.retryInvitees()
    expect(referral.invitees.finished.value).toBe(true)
    await referral.retryInvitees()
    expect(loadInvitees).toHaveBeenCalledTimes(2)
  })

  // pages: the rows each page answers; asks: the pages requested after scrolling to the end
  // again and again; the list ends once the total is in or on an empty page, and on a short
  // page only when the server gives no total.
  it.each([
    ['a short first page below the total, then an empty one', [7], 45, [1, 2]],
    ['a full page, a short one, then an empty one', [20, 3], 45, [1, 2, 3]],
    ['short pages until the total is in', [20, 3, 22], 45, [1, 2, 3]],
    ['full pages up to the total', [20, 20], 40, [1, 2]],
    ['a full page, then an empty one', [20, 0], 45, [1, 2]],
    ['full pages without a total, then a short one', [20, 20, 5], 0, [1, 2, 3]],
  ])('stops asking for invitees after %s', async (_, pages, total, asks) => {
    const loadInvitees = vi.fn(async (pageNum) => ({
      rows: Array.from({ length: pages[pageNum - 1] ?? 0 }, (__, i) => ({ username: `p${pageNum}-${i}` })),
      total,
    }))
    const referral = useReferralPage({
      repository: { loadOverview: async () => ({}), loadInvitees, levelRanges: async () => [] },
      notify: notifier(),
      copyText: vi.fn(),
    })
    await referral.load()
    const atEnd = { target: { scrollHeight: 1000, scrollTop: 800, clientHeight: 200 } }
    for (let i = 0; i < 5; i += 1) {
      referral.invitees.onScroll(atEnd)
      await vi.waitFor(() => expect(referral.invitees.loading.value).toBe(false))
    }
    expect(loadInvitees.mock.calls).toEqual(asks.map((pageNum) => [pageNum, 20]))
    expect([referral.invitees.finished.value, referral.invitees.rows.value.length]).toEqual([true, pages.reduce((sum, n) => sum + n, 0)])
  })

  it('says when a copy fails', async () => {
    const notify = notifier()
    const referral = useReferralPage({
      repository: { loadOverview: async () => ({ inviteCode: 'QL1' }), loadInvitees: async () => ({ rows: [], total: 0 }), levelRanges: async () => [] },
      notify,
      copyText: vi.fn(async () => Promise.reject(new Error('denied'))),
    })
    await referral.load()
    await referral.copyCode()
    expect(notify.error).toHaveBeenCalledWith('复制失败，请稍后重试')
  })
})

describe('binding', () => {
  it('sends the normalised number, opens the order, and shows a notice only for the known refusals', async () => {
    const bindExternalOrder = vi.fn(async () => '42')
    const openOrder = vi.fn()
    const emit = vi.fn()
    const notify = notifier()
    const bind = useBindOrder({ repository: { bindExternalOrder }, notify, openOrder, emit })
    bind.input.value = ' AB-12 34 '
    await bind.submit()
    expect(bindExternalOrder).toHaveBeenCalledWith('AB-1234')
    expect([openOrder.mock.calls, emit.mock.calls, bind.input.value]).toEqual([[['42']], [['bound', '42']], ''])

    bindExternalOrder.mockRejectedValueOnce(new Error('该第三方订单已被其他账号认领'))
    bind.input.value = 'AB-1234'
    await bind.submit()
    expect(bind.notice.value.title).toBe('该订单已被认领')
    expect(bind.input.value).toBe('AB-1234')
    bind.closeNotice()

    bindExternalOrder.mockRejectedValueOnce(new Error('系统繁忙'))
    await bind.submit()
    expect([bind.notice.value, notify.error.mock.calls.at(-1)]).toEqual([null, ['系统繁忙']])

    bind.input.value = 'abc'
    await bind.submit()
    expect(bindExternalOrder).toHaveBeenCalledTimes(3)
  })
})

describe('the poster', () => {
  // A canvas that records what is drawn; `failDrawImage` makes drawing a picture throw.
  function fakeCanvas(log, { failDrawImage = false } = {}) {
    const ctx = new Proxy(
      { measureText: (text) => ({ width: [...text].length * 10 }), createLinearGradient: () => ({ addColorStop() {} }) },
      {
        get: (target, name) =>
          name in target
            ? target[name]
            : (...args) => {
                if (name === 'drawImage' && failDrawImage && args[0]?.avatar) throw new Error('tainted')
                log.push([name, args[0]])
              },
        set: () => true,
      },
    )
    return { getContext: () => ctx, toDataURL: () => 'data:image/png;base64,POSTER' }
  }

  it('draws again without the avatar when drawing it fails, with the initial in its place', async () => {
    const log = []
    const picture = await renderReferralPoster(
      { nickname: '小星', avatar: 'https://cdn.example/a.png', code: 'QL1', link: 'https://x/r/QL1' },
      { loadImage: async () => ({ avatar: true }), createCanvas: () => fakeCanvas(log, { failDrawImage: true }) },
    )
    expect(picture).toBe('data:image/png;base64,POSTER')
    expect(log.filter(([name]) => name === 'fillText').map(([, text]) => text)).toContain('小')
    expect(log.filter(([name]) => name === 'fillText').map(([, text]) => text)).toContain('扫码注册 · 邀请码 QL1')
  })

  it('gives up when the second drawing fails too, and never loads an avatar that is not a web address', async () => {
    const loadImage = vi.fn()
    const broken = () => {
      throw new Error('no canvas')
    }
    expect(
      await renderReferralPoster({ nickname: '', avatar: 'file:///etc/passwd', code: 'QL1', link: 'https://x/r/QL1' }, { loadImage, createCanvas: broken }),
    ).toBeNull()
    expect(loadImage).not.toHaveBeenCalled()
  })
})
