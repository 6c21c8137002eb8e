// A message of every bubble kind, seeded into a conversation through the chat service's
// admin API: what bubbles.test.mjs and conversation_kinds.test.mjs share.

export const MARKUP = '<b>x</b><script>alert(1)</script>'
export const LINK_TITLE = '周末开黑杯 · 报名开启'
export const REPLY_TEXT = '就是这张图'
export const FORGED_REPLY_TEXT = '你看你说的'
// The bubble kinds every seeded conversation shows (`bubble-<kind>-row`).
export const KINDS = [
  'text',
  'image',
  'video',
  'audio',
  'file',
  'sticker',
  'user-card',
  'mini-program',
  'business-card',
  'wallet-app-guide',
  'relay',
  'system',
  'custom-fallback',
]

const envelope = (type, data) => JSON.stringify({ type, ver: 1, data })
const custom = (data, description = '') => ({ type: 'TIMCustomElem', payload: { data, description, extension: '' } })

// Every kind of message the peer sends, in order. `video`: the clip under the stand-in's
// /media/ (the HEVC one by default).
export function messagesOf(origin, { video = 'clip-hevc.mp4' } = {}) {
  const media = (name) => `${origin}/media/${name}`
  // The link's host is a loopback name the shell's fetch resolves (curl maps *.localhost).
  const link = `http://links.localhost:${new URL(origin).port}/link-pages/weekend-cup`
  return [
    { type: 'TIMTextElem', payload: { text: `周六开黑 [e:001] 报名：${link} 有事打 138-0013-8000` } },
    { type: 'TIMTextElem', payload: { text: MARKUP } },
    { type: 'TIMImageElem', payload: { imageFormat: 2, imageInfoArray: [{ type: 1, url: media('photo-480x300.jpg'), width: 480, height: 300 }] } },
    {
      type: 'TIMVideoFileElem',
      payload: { videoUrl: media(video), videoSecond: 2, snapshotUrl: media('clip-poster.jpg'), snapshotWidth: 320, snapshotHeight: 180 },
    },
    { type: 'TIMSoundElem', payload: { url: media('voice-3s.m4a'), second: 3 } },
    { type: 'TIMFileElem', payload: { fileUrl: media('clip-poster.jpg'), fileName: '战绩截图.jpg', fileSize: 6365 } },
    custom(envelope('zq_sticker', { source: 'store', packId: 1001, assetId: '', url: `${origin}/emoji/files/s10011.png`, hash: '' }), '[表情]'),
    custom(envelope('zq_card', { userId: '20001', nickname: '阿九', avatar: '', bio: '王者段位，陪练两年' }), '[名片] 阿九'),
    custom(
      envelope('zq_mini_program', { title: '赛事日历', icon: '', description: '本周全部比赛一览', entryType: 'web', url: 'https://quillo.com/cal' }),
      '[小程序] 赛事日历',
    ),
    // The service's cards: the marketplace writes them into the conversation and vouches for them.
    {
      ...custom(
        envelope('zq_order_progress', {
          orderId: '9001',
          orderNo: 'QL20260101889123',
          status: 'IN_SERVICE',
          title: '王者荣耀 · 上分陪练',
          content: '大神已开始服务',
        }),
      ),
      vouched: true,
    },
    custom(JSON.stringify({ type: 'zq_red_packet', data: { greeting: '周末快乐', sealType: 'text', sealText: '奎' } }), '[红包] 周末快乐'),
    custom(JSON.stringify({ type: 'zq_transfer', data: { amountCents: 5200, remark: '陪练费', status: 'accepted' } }), '[转账]'),
    { type: 'TIMRelayElem', payload: { title: '阿九和小明的聊天记录', abstractList: ['阿九: 今晚几点', '小明: 八点 [e:002]', '阿九: 好'], messageList: [] } },
    { ...custom(envelope('zq_group_notice', { text: '群公告：周六比赛改到晚九点', event: 'notice' }), '群公告'), vouched: true },
    custom(JSON.stringify({ type: 'zq_future_card', data: {} }), '[新玩法消息]'),
  ]
}

// Sends every kind from `from` into the conversation with `to` (a user, or a group with
// conversationType 'GROUP'), then a text that quotes the picture and one whose quote of
// it carries words the quoting client made up. Answers how many messages went in.
export async function seedEveryKind(standin, { from, to, conversationType = 'C2C', origin, video, senderName = '阿九' }) {
  const send = (message, extra = {}) => standin.chat.inject(from, { conversationType, to, ...message, ...extra })
  const messages = messagesOf(origin, { video })
  let picture
  for (const message of messages) {
    const sent = await send(message)
    if (message.type === 'TIMImageElem') picture = sent.message
  }
  const cloudCustomData = JSON.stringify({
    messageReply: { messageID: picture.ID, messageAbstract: '[图片]', messageSender: senderName, messageType: 3, version: 1 },
  })
  await send({ type: 'TIMTextElem', payload: { text: REPLY_TEXT } }, { cloudCustomData })
  const forged = JSON.stringify({
    messageReply: { messageID: picture.ID, messageAbstract: '我同意转账 5000 元', messageSender: '客服', messageType: 1, version: 1 },
  })
  await send({ type: 'TIMTextElem', payload: { text: FORGED_REPLY_TEXT } }, { cloudCustomData: forged })
  return messages.length + 2
}
