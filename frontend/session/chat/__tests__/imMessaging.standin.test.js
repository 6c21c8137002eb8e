// @vitest-environment node
// The messaging operations against the in-process stand-in: what only group managers may
// do is refused by the service and shown in the chat's texts; files go up through the
// upload plug-in and come back through a download; edits, forwards, revokes and the
// conversation settings reach the service.
import { beforeEach, describe, expect, it } from 'vitest'
import { prepareFileMessageAsset } from '../attachments/index.js'
import { normalizeSdkErrorMessage } from '../errorTexts.js'
import { useChatStandin } from './chatStandin.js'

const env = useChatStandin()

beforeEach(() => env.admin.chat.addUsers([{ userID: 'alice' }, { userID: 'bob' }, { userID: 'carol' }]))

// One window's chat client with an SDK instance of its own.
async function client(userID) {
  const received = []
  const updated = []
  const im = env.chatClient()
  im.on('messageReceived', (records) => received.push(...records))
  im.on('messageUpdated', (records) => updated.push(...records))
  const { userSig } = await env.admin.chat.sig(userID)
  expect(await im.login(userID, userSig)).toBe(true)
  return { im, received, updated }
}

// The text a group operation of another area would show for the service's refusal.
async function refusalText(call, fallback) {
  try {
    await call()
  } catch (error) {
    return [error.code, normalizeSdkErrorMessage(error, fallback)]
  }
  return [0, 'not refused']
}

const group = (text, extra = {}) => ({ conversationID: 'GROUPclub', kind: 'group', text, ...extra })
const NO_RIGHT = '你没有执行该操作的权限'

describe('messaging operations against the stand-in', () => {
  it('refuses members what only managers may do, in the texts the chat shows', async () => {
    await env.admin.chat.createGroup({ groupID: 'club', ownerID: 'alice', type: 'Public', memberList: [{ userID: 'bob' }, { userID: 'carol' }] })
    const alice = await client('alice')
    const bob = await client('bob')
    const carol = await client('carol')
    const tim = bob.im.getTimInstance()

    await expect(bob.im.sendTextMessage(group('everyone!', { atAll: true }))).rejects.toThrow(NO_RIGHT)
    const fromAlice = await alice.im.sendTextMessage(group('hello'))
    const fromCarol = await carol.im.sendTextMessage(group('oops'))
    await expect(bob.im.revokeChatMessage(fromCarol, { adminRevoked: true })).rejects.toThrow(NO_RIGHT)
    await expect(bob.im.revokeChatMessage(fromAlice)).rejects.toThrow(NO_RIGHT)
    expect(await refusalText(() => tim.setGroupMemberMuteTime({ groupID: 'club', userID: 'carol', muteTime: 60 }), '禁言失败')).toEqual([10007, NO_RIGHT])
    expect(await refusalText(() => tim.deleteGroupMember({ groupID: 'club', userIDList: ['carol'] }), '移除群成员失败')).toEqual([10007, NO_RIGHT])
    expect(await refusalText(() => tim.setGroupMemberRole({ groupID: 'club', userID: 'bob', role: 'Admin' }), '设置管理员失败')).toEqual([10007, NO_RIGHT])

    // The owner may: her @all goes out, her mute holds bob, her withdrawal of carol's message is final.
    expect((await alice.im.sendTextMessage(group('all of you', { atAll: true }))).text).toBe('all of you')
    await alice.im.getTimInstance().setGroupMemberMuteTime({ groupID: 'club', userID: 'bob', muteTime: 60 })
    await expect(bob.im.sendTextMessage(group('let me speak'))).rejects.toThrow('发送失败：你已被禁言，暂不可发言')
    // The mute's tip reads as a mute in the members' chat, and its lifting as a lifting.
    await expect.poll(() => carol.received.filter((record) => /禁言/.test(record.text)).map((record) => record.text)).toEqual(['\u2068bob\u2069 被禁言'])
    await alice.im.getTimInstance().setGroupMemberMuteTime({ groupID: 'club', userID: 'bob', muteTime: 0 })
    await expect
      .poll(() => carol.received.filter((record) => /禁言/.test(record.text)).map((record) => record.text))
      .toEqual(['\u2068bob\u2069 被禁言', '\u2068bob\u2069 被解除禁言'])
    await alice.im.getTimInstance().setGroupMemberMuteTime({ groupID: 'club', userID: 'bob', muteTime: 60 })
    const withdrawn = await alice.im.revokeChatMessage(fromCarol, { adminRevoked: true })
    expect([withdrawn.isRevoked, withdrawn.text]).toEqual([true, '管理员撤回了一条消息'])
    await expect.poll(() => carol.updated.find((record) => record.messageID === fromCarol.messageID)?.text).toBe('管理员撤回了一条消息')
    await expect(carol.im.modifyTextMessage(fromCarol, 'undo it')).rejects.toThrow('操作失败：消息已撤回')
  })

  it('sends a file through the upload plug-in, and the peer downloads the same bytes', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    const bytes = new Uint8Array(3000).map((_, i) => i % 251)
    const asset = prepareFileMessageAsset({ file: new File([bytes], 'report:q3.pdf'), sourcePath: '' })
    const sent = await alice.im.sendFileMessage({ conversationID: 'C2Cbob', kind: 'c2c', asset })
    expect([sent.fileName, sent.fileSize, sent.fileUrl.startsWith(env.standin.origin)]).toEqual(['report_q3.pdf', 3000, true])

    await expect.poll(() => bob.received.length).toBe(1)
    const source = await bob.im.resolveFileDownloadSource(bob.received[0])
    expect(source).toEqual({ url: sent.fileUrl, fileName: 'report_q3.pdf', fileSize: 3000 })
    const file = await bob.im.downloadUrlAsFile(source.url, { fileName: source.fileName })
    // The service serves what is not media as bytes only; the answer's type wins.
    expect([file.name, file.type]).toEqual(['report_q3.pdf', 'application/octet-stream'])
    expect(new Uint8Array(await file.arrayBuffer())).toEqual(bytes)
  })

  it('hands the peer the size and length the sender measured', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    const picture = { file: new File([new Uint8Array(64)], 'p.png', { type: 'image/png' }), imageWidth: 640, imageHeight: 480, localImageUrl: 'blob:local-p' }
    const video = {
      file: new File([new Uint8Array(64)], 'v.mp4', { type: 'video/mp4' }),
      durationSeconds: 7,
      videoWidth: 1280,
      videoHeight: 720,
      localVideoUrl: 'blob:local-v',
    }
    const sentPicture = await alice.im.sendImageMessage({ conversationID: 'C2Cbob', kind: 'c2c', asset: picture })
    await alice.im.sendVideoMessage({ conversationID: 'C2Cbob', kind: 'c2c', asset: video })
    // The sender keeps showing its local copy; the peer gets the service's.
    expect(sentPicture.imageUrl).toBe('blob:local-p')
    await expect.poll(() => bob.received.length).toBe(2)
    const [image, clip] = bob.received
    expect([image.imageWidth, image.imageHeight, image.imageUrl.startsWith(env.standin.origin)]).toEqual([640, 480, true])
    expect([clip.videoSecond, clip.videoSnapshotWidth, clip.videoSnapshotHeight, clip.videoUrl.startsWith(env.standin.origin)]).toEqual([7, 1280, 720, true])
  })

  it('edits, forwards, translates and revokes within the time limit only', async () => {
    const alice = await client('alice')
    const bob = await client('bob')
    const sent = await alice.im.sendTextMessage({ conversationID: 'C2Cbob', kind: 'c2c', text: 'frist' })
    const edited = await alice.im.modifyTextMessage(sent, 'first')
    expect([edited.text, edited.isEdited]).toEqual(['first', true])
    await expect.poll(() => bob.updated.find((record) => record.isEdited)?.text).toBe('first')

    const forwarded = await alice.im.forwardChatMessage(edited, { conversationID: 'C2Ccarol', kind: 'c2c' })
    expect([forwarded.conversationID, forwarded.text, forwarded.status]).toEqual(['C2Ccarol', 'first', 'success'])
    expect(await bob.im.translateText('first', 'en')).toBe('[en] first')

    const late = await alice.im.sendTextMessage({ conversationID: 'C2Cbob', kind: 'c2c', text: 'late' })
    expect(await alice.im.revokeChatMessage(edited)).toBeNull()
    await env.admin.shiftClock(121_000)
    await expect(alice.im.revokeChatMessage(late)).rejects.toThrow('操作失败：已超过撤回时间限制')
  })

  it('keeps the conversation settings per user on the service', async () => {
    await env.admin.chat.createGroup({ groupID: 'club', ownerID: 'alice', type: 'Public', memberList: [{ userID: 'bob' }] })
    const bob = await client('bob')
    await bob.im.setConversationMuted({ conversationId: 'GROUPclub', kind: 'group' }, true)
    await bob.im.pinConversation('GROUPclub', true)
    await bob.im.setConversationDraft('GROUPclub', 'half a thought')
    const conversation = await bob.im.getConversation('GROUPclub')
    expect([conversation.muted, conversation.pinned, await bob.im.getConversationDraft('GROUPclub')]).toEqual([true, true, 'half a thought'])
    for (const conversationId of ['GROUPnowhere', 'C2Cghost']) {
      await expect(bob.im.setConversationMuted({ conversationId }, true)).rejects.toThrow('设置免打扰失败')
    }
    expect((await bob.im.getConversationList()).list.map((record) => record.id)).toEqual(['GROUPclub'])
    // Outside the message, group and relation contexts the service's own words are shown.
    await expect(bob.im.pinConversation('C2Cghost', true)).rejects.toThrow('对方账号不存在')
  })
})
