// @vitest-environment node
// Which received messages may play a full-window reward, and from which addresses.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { applyChatBootstrapConfig, resetChatBootstrapConfig } from '../../../session/chat/bootstrapConfig.js'
import { isAllowedMediaUrl, rewardHeadline, rewardVisualFromMessage, rewardVisualFromPayload } from '../rewardVisuals.js'
import { playReward, currentReward, clearRewardQueue } from '../rewardQueue.js'
import { normalizeMessage } from '../../../session/chat/records/messageRecord.js'

vi.mock('../../../app/runtimeConfig.js', async (importOriginal) => ({
  ...(await importOriginal()),
  AppConfig: { baseUrls: ['https://api.quillo.test/prod-api', 'http://127.0.0.1:18080'] },
}))

const API = 'https://api.quillo.test'
const CDN = 'https://cdn.quillo.test'
const card = (data) => JSON.stringify({ type: 'zq_gift', ver: 1, data: { giftNo: 'G1', giftName: '火箭', senderName: '小明', ...data } })
const message = (from, data, type = 'TIMCustomElem') => ({ from, type, customData: data })

beforeEach(() => {
  applyChatBootstrapConfig({
    appId: 1400,
    serverAdmin: 'administrator',
    businessNoticeSender: 'quillo_notice',
    fileHosts: [CDN, 'not a url', 'ftp://files.quillo.test'],
  })
})
afterEach(() => {
  resetChatBootstrapConfig()
  clearRewardQueue()
})

describe('rewards from received messages', () => {
  it.each([
    [
      'service admin, allowed hosts',
      'administrator',
      card({ pngOssId: `${API}/gift-assets/rocket.png`, svgaOssId: `${CDN}/rocket.svga` }),
      { image: true, svga: true },
    ],
    ['notice sender', 'quillo_notice', card({ svgaOssId: `${CDN}/rocket.svga` }), { image: false, svga: true }],
    ['loopback API line of a local run', 'administrator', card({ pngOssId: 'http://127.0.0.1:18080/gift-assets/rose.png' }), { image: true, svga: false }],
    [
      'service admin, attacker host',
      'administrator',
      card({ pngOssId: 'https://evil.example/x.png', svgaOssId: 'https://evil.example/x.svga' }),
      { image: false, svga: false },
    ],
    ['host look-alike', 'administrator', card({ svgaOssId: 'https://cdn.quillo.test.evil.example/x.svga' }), { image: false, svga: false }],
    ['credentials in the address', 'administrator', card({ svgaOssId: `https://user:pw@cdn.quillo.test/x.svga` }), { image: false, svga: false }],
    ['plain http on an https host', 'administrator', card({ svgaOssId: 'http://cdn.quillo.test/x.svga' }), { image: false, svga: false }],
    ['javascript address', 'administrator', card({ pngOssId: 'javascript:alert(1)' }), { image: false, svga: false }],
    ['unlisted scheme host from the configuration', 'administrator', card({ pngOssId: 'ftp://files.quillo.test/x.png' }), { image: false, svga: false }],
  ])('%s', (label, from, data, media) => {
    const visual = rewardVisualFromMessage(message(from, data))
    expect(visual).toMatchObject({ name: '火箭', senderLabel: '小明' })
    expect({ image: 'imageUrl' in visual, svga: 'svgaUrl' in visual }).toEqual(media)
  })

  it.each([
    ['a user writing a gift card', 'u1930000000000000002', card({ svgaOssId: `${CDN}/rocket.svga` })],
    ['admin id in another case from a user account', 'Administrator2', card({})],
    ['a text message from the admin', 'administrator', card({}), 'TIMTextElem'],
    ['another card from the admin', 'administrator', JSON.stringify({ type: 'zq_card', ver: 1, data: { provider: true, userId: '1' } })],
    ['an unreadable payload', 'administrator', '{oops'],
  ])('no reward from %s', (label, from, data, type) => {
    expect(rewardVisualFromMessage(message(from, data, type))).toBeNull()
  })

  it("takes the record's judgement of its writer over its sender's name", () => {
    // A message inside a merged record names the admin as its sender; its sender wrote it all.
    expect(rewardVisualFromMessage({ ...message('administrator', card({})), isServiceWritten: false })).toBeNull()
    expect(rewardVisualFromMessage({ ...message('u1930000000000000001', card({})), isServiceWritten: true })).toMatchObject({ name: '火箭' })
  })

  // A user's card counts only when the chat service vouched for it as the message's modifier.
  it.each([
    ['vouched for by the service', 'administrator', true],
    ['not vouched for', '', false],
    ['changed by its sender after the vouch', 'u1930000000000000001', false],
    ['a look-alike modifier', 'administrator2', false],
  ])('a peer gift card %s', (label, modifier, rewarded) => {
    const sdkMessage = {
      ID: 'm1',
      conversationID: 'C2Cu1930000000000000001',
      from: 'u1930000000000000001',
      modifier,
      type: 'TIMCustomElem',
      payload: { data: card({ pngOssId: `${API}/gift-assets/rocket.png` }), description: '' },
    }
    const record = normalizeMessage(sdkMessage, { loginUserId: 'u1930000000000000002' })
    expect(record.previewText).toBe(rewarded ? '[礼物] 火箭' : '[自定义消息]')
    for (const received of [record, sdkMessage]) {
      const visual = rewardVisualFromMessage(received)
      if (rewarded) expect(visual).toMatchObject({ name: '火箭', imageUrl: `${API}/gift-assets/rocket.png` })
      else expect(visual).toBeNull()
    }
  })

  it('reads SDK messages as well as records', () => {
    expect(rewardVisualFromMessage({ from: 'administrator', type: 'TIMCustomElem', payload: { data: card({ quantity: 3 }) } })).toMatchObject({
      name: '火箭 ×3',
    })
  })

  it('keeps media of other hosts out of the queue whoever queues the visual', () => {
    playReward({ name: '火箭', imageUrl: 'https://evil.example/x.png', svgaUrl: `${CDN}/ok.svga` })
    expect(currentReward.value.visual).toEqual({ name: '火箭', svgaUrl: `${CDN}/ok.svga` })
    expect(isAllowedMediaUrl(`${API}/files/1/a.png`)).toBe(true)
  })
})

describe('reward words', () => {
  it.each([
    [{ name: '火箭', senderLabel: '小明' }, '小明 送出了 火箭'],
    [{ name: '火箭' }, '送出了 火箭'],
    [{ name: '火箭', senderLabel: '小明', headline: '「火箭」已送给 阿杰' }, '「火箭」已送给 阿杰'],
  ])('%j reads %s', (visual, headline) => expect(rewardHeadline(visual)).toBe(headline))

  it('falls back to the given name when the payload is no gift card', () => {
    expect(rewardVisualFromPayload('{"type":"zq_moment","ver":1,"data":{"momentId":"1"}}', '玫瑰')).toEqual({ name: '玫瑰' })
    expect(rewardVisualFromPayload('')).toEqual({ name: '礼物' })
  })
})
