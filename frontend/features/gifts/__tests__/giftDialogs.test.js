// The picker as the user meets it: pay with the fund password, see the undelivered
// banner, resend without paying; the overlay's picture fallback.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import GiftPickerDialog from '../components/GiftPickerDialog.vue'
import RewardAnimationHost from '../components/RewardAnimationHost.vue'
import { closeGiftPicker, openGiftPicker } from '../giftDialogs.js'
import { clearRewardQueue, playReward } from '../rewardQueue.js'

const ROSE = { id: '1', giftCode: 'rose', name: '玫瑰', pngUrl: '', svgaUrl: '', assetKind: 'PNG', priceCents: 100 }
vi.mock('../giftRepository.js', () => ({ giftRepository: { cached: null, list: async () => [ROSE], invalidate: () => {} } }))
vi.mock('../../../app/runtimeConfig.js', async (importOriginal) => ({ ...(await importOriginal()), AppConfig: { baseUrls: ['https://api.quillo.test'] } }))

const flush = async () => {
  for (let i = 0; i < 5; i++) await nextTick()
}
const $ = (id) => document.querySelector(`[data-testid="${id}"]`)

afterEach(() => {
  closeGiftPicker(null)
  clearRewardQueue()
  unmountAll()
})

describe('gift picker dialog', () => {
  it('pays once, then resends only the message from the banner', async () => {
    mount(GiftPickerDialog)
    const send = vi.fn(async () => ({ giftNo: 'G1', giftName: '玫瑰', totalCents: 100, customElemData: '{"type":"zq_gift","ver":1,"data":{"giftNo":"G1"}}' }))
    const deliver = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValueOnce()
    const answer = openGiftPicker({ receiverName: '阿杰', send, deliver })
    await flush()
    expect($('gift-picker').getAttribute('aria-label')).toBe('送给 阿杰')

    $('gift-cell-1').click()
    await flush()
    expect(document.querySelector('.fund-password-card .dialog-card-title').textContent).toBe('送出「玫瑰」')
    expect([...document.querySelectorAll('.fund-password-detail dd')].map((dd) => dd.textContent)).toEqual(['阿杰', '玫瑰', '1.00 金豆'])
    const field = document.querySelector('.fund-password-field')
    field.value = '246810'
    field.dispatchEvent(new Event('input'))
    await flush()
    document.querySelector('.fund-password-submit').click()
    await flush()

    expect($('gift-picker-undelivered').textContent).toContain('「玫瑰」已扣款，但礼物消息没发出去')
    $('gift-picker-resend').click()
    await flush()
    await expect(answer).resolves.toMatchObject({ delivered: true, gift: { id: '1' } })
    expect(send).toHaveBeenCalledTimes(1)
    expect(send).toHaveBeenCalledWith(expect.objectContaining({ id: '1' }), '246810')
    expect(deliver).toHaveBeenCalledTimes(2)
  })

  it('closes with Escape and answers null when nothing was paid', async () => {
    mount(GiftPickerDialog)
    const answer = openGiftPicker({ receiverName: '阿杰', send: vi.fn() })
    await flush()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await expect(answer).resolves.toBeNull()
  })
})

describe('reward overlay', () => {
  it('falls back from a picture that fails to load to the gift icon, with the headline as text', async () => {
    mount(RewardAnimationHost)
    playReward({ name: '<b>火箭</b>', senderLabel: '小明', imageUrl: 'https://api.quillo.test/x.png' })
    await flush()
    expect($('reward-headline').textContent).toBe('小明 送出了 <b>火箭</b>')
    $('reward-picture').dispatchEvent(new Event('error'))
    await flush()
    expect($('reward-icon')).not.toBeNull()
  })
})
