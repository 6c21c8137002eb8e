// @vitest-environment node
// The quick phrase repository against the in-process stand-in: one panel load shared by
// concurrent callers, personal phrases applied to the kept panel, and the server's
// refusals as the texts to show.
import { describe, expect, it, vi } from 'vitest'
import { useStandin } from '../../../../test/standin.js'
import { createQuickPhraseRepository } from '../quickPhraseRepository.js'

const env = useStandin({ signedIn: true })

describe('quick phrases against the stand-in', () => {
  it('loads a conversation panel once for concurrent callers, with the variables filled', async () => {
    const get = vi.spyOn(env.win.http, 'get')
    const repository = createQuickPhraseRepository({ api: env.win.http })
    const [first, second] = await Promise.all([
      repository.loadPanel({ conversationType: 'GROUP', peerId: 'g1' }),
      repository.loadPanel({ conversationType: 'GROUP', peerId: 'g1' }),
    ])
    expect(first).toBe(second)
    expect(get).toHaveBeenCalledTimes(1)
    expect(first).toMatchObject({
      defaultRole: 'USER',
      personalLimit: 50,
      maxLength: 500,
      maxImages: 3,
      variableNames: ['对方昵称', '我的昵称', '订单号', '游戏'],
    })
    expect(first.variables['我的昵称']).toBeTruthy()
    expect(first.variables['对方昵称']).toBeUndefined()
    expect(first.roles[0].platform.length).toBeGreaterThan(0)
  })

  it('creates, edits, sorts and deletes personal phrases, keeping the kept panel current', async () => {
    const repository = createQuickPhraseRepository({ api: env.win.http })
    const panel = await repository.loadPanel({ conversationType: 'GROUP', peerId: 'g1' })
    const a = await repository.createPersonal({ roleType: 'USER', content: '{对方昵称}你好' })
    const b = await repository.createPersonal({ roleType: 'USER', content: '马上到' })
    expect(panel.roles[0].personal.map((phrase) => phrase.id)).toEqual([a.id, b.id])
    const edited = await repository.updatePersonal('USER', { id: a.id, version: a.version, content: '你好呀' })
    expect(edited.version).toBe(2)
    expect(panel.roles[0].personal[0].content).toBe('你好呀')
    await expect(repository.updatePersonal('USER', { id: a.id, version: 1, content: '旧版本' })).rejects.toThrow('快捷语已被修改，请刷新后重试')
    await repository.sortPersonal('USER', [b.id, a.id])
    expect(panel.roles[0].personal.map((phrase) => phrase.id)).toEqual([b.id, a.id])
    await repository.deletePersonal('USER', b.id)
    expect(panel.roles[0].personal.map((phrase) => phrase.id)).toEqual([a.id])
    await expect(repository.deletePersonal('USER', b.id)).rejects.toThrow('快捷语不存在')
    await expect(repository.createPersonal({ roleType: 'USER', content: '  ' })).rejects.toThrow('请输入快捷语内容或添加图片')
    expect((await env.admin.quickPhrases('demo')).USER.map((phrase) => phrase.content)).toEqual(['你好呀'])
  })

  it('a failed load is not kept: the next one asks again', async () => {
    const repository = createQuickPhraseRepository({ api: env.win.http })
    await env.admin.setFault('quickPhrase.panel', { status: 502 })
    await expect(repository.loadPanel({ conversationType: 'C2C', peerId: 'x' })).rejects.toThrow('服务繁忙，请稍后再试')
    await env.admin.setFault('quickPhrase.panel', null)
    await expect(repository.loadPanel({ conversationType: 'C2C', peerId: 'x' })).resolves.toMatchObject({ defaultRole: 'USER' })
  })
})
