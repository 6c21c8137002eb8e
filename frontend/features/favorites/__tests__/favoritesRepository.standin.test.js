// @vitest-environment node
// The message favourites against the in-process stand-in: kept once per message, a broken
// record refused with its field named, pages filtered by type, counts that follow a delete.
import { beforeEach, describe, expect, it } from 'vitest'
import { useStandin } from '../../../test/standin.js'
import { createFavoritesRepository } from '../favoritesRepository.js'

const env = useStandin({ signedIn: true })
const DEMO2 = 'u1930000000000000002'
let repository

beforeEach(() => {
  repository = createFavoritesRepository(env.win.http)
})

const favorite = (overrides = {}) => ({
  conversationId: `c2c_${DEMO2}`,
  msgKey: 'k-1',
  elemType: 1,
  fromUserId: DEMO2,
  fromName: '演示大神',
  fromAvatar: '',
  msgTime: 1_700_000_000,
  summary: '你好',
  textContent: '你好',
  ...overrides,
})

describe('the favorites repository against the stand-in', () => {
  it('keeps a favourite once per message, and refuses a broken record with the field named', async () => {
    const first = await repository.add(favorite())
    expect(first).toEqual({ id: expect.stringMatching(/^\d+$/), duplicated: false })
    expect(await repository.add(favorite({ summary: 'again' }))).toEqual({ id: first.id, duplicated: true })
    await expect(repository.add(favorite({ elemType: 2 }))).rejects.toThrow('参数 elemType 无效')
  })

  it('pages by type and counts what is left after a delete', async () => {
    await repository.add(favorite())
    const picture = await repository.add(favorite({ msgKey: 'k-2', elemType: 3, summary: '图片', originMediaUrl: 'http://127.0.0.1/p.png' }))
    await repository.add(favorite({ msgKey: 'k-3', elemType: 3, summary: '图片' }))
    const images = await repository.page({ pageNum: 1, pageSize: 1, elemType: 3 })
    expect([images.total, images.rows.map((row) => row.msgKey)]).toEqual([2, ['k-3']])
    expect(await repository.counts()).toEqual({ total: 3, text: 1, image: 2, video: 0, file: 0 })
    await repository.delete(picture.id)
    expect(await repository.counts()).toMatchObject({ total: 2, image: 1 })
    await expect(repository.delete(picture.id)).rejects.toThrow('收藏不存在')
  })
})
