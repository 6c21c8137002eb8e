// @vitest-environment node
// The conversation view's marketplace calls against the in-process stand-in: the word
// list only when its version changed, and the group records only for members, their
// names only changed by owners and admins.
import { beforeEach, describe, expect, it } from 'vitest'
import { useStandin } from '../../../test/standin.js'
import { createChatViewRepository } from '../chatViewRepository.js'

const env = useStandin({ signedIn: true })
const DEMO = 'u1930000000000000001'
const DEMO2 = 'u1930000000000000002'
let repository

beforeEach(() => {
  repository = createChatViewRepository(env.win.http)
})

describe('the conversation view repository against the stand-in', () => {
  it('sends the word list again only when its version changed', async () => {
    const first = await repository.forbiddenWords()
    expect(first).toMatchObject({ changed: true, version: '1', tip: '请保持平台内沟通，谨防受骗，如有违规请' })
    expect(first.words).toContain('微信')
    expect(await repository.forbiddenWords('1')).toMatchObject({ changed: false, words: [] })
    await env.admin.chatView.setForbiddenWords(['  线下交易 '], '谨防受骗')
    expect(await repository.forbiddenWords('1')).toEqual({ version: '2', changed: true, words: ['线下交易'], tip: '谨防受骗' })
  })

  it('answers group records to members only, and name changes to owners and admins', async () => {
    await env.admin.chat.createGroup({ groupID: 'g_owned', name: '车队', type: 'Public', ownerID: DEMO, notification: '完整的公告' })
    await env.admin.chat.createGroup({ groupID: 'g_member', name: '别人的群', type: 'Public', ownerID: DEMO2, memberList: [{ userID: DEMO }] })
    await env.admin.chat.createGroup({ groupID: 'g_outside', name: '外面', type: 'Public', ownerID: DEMO2 })
    const number = await repository.groupNumber('g_owned')
    expect(number).toMatch(/^\d+$/)
    expect(await repository.groupNumber('g_owned')).toBe(number)
    expect(await repository.groupNotice('g_owned')).toBe('完整的公告')
    await expect(repository.groupNotice('g_outside')).rejects.toThrow('群聊不存在或你不在群中')
    await repository.syncGroupName('g_owned', '新名字')
    await expect(repository.syncGroupName('g_member', '新名字')).rejects.toThrow('仅群主或管理员可修改群资料')
    await repository.clearNameCard('g_member')
  })
})
