// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { StarShowPath, createStarShowRepository, favoriteRecord, starShowItem } from '../starShowRepository.js'

const fixed = { now: () => 1700000000000, random: () => 0.5 }
const answer = (data, code = 200) => ({ data: { code, msg: code === 200 ? 'ok' : '服务繁忙', data } })
const VIDEO = 'https://cdn.example.test/v.mp4'

describe('star show items', () => {
  it('cuts a caption longer than a post may be', () => {
    const item = starShowItem({ id: 1, videoUrl: VIDEO, title: 'x'.repeat(100000) }, 0, fixed)
    expect([item.description.length, item.description.endsWith('x…')]).toEqual([2001, true])
  })

  it.each([
    ['integer id', { id: 3101, videoUrl: VIDEO }, 2, { id: 'sv-3101-2', resourceId: '3101' }],
    ['integer text with a minus', { id: '-12', videoUrl: VIDEO }, 0, { id: 'sv--12-0', resourceId: '-12' }],
    ['text id', { id: 'abc', videoUrl: VIDEO }, 4, { id: 'sv-1700000000000-4-4999', resourceId: null }],
    ['decimal id', { id: '12.5', videoUrl: VIDEO }, 1, { id: 'sv-1700000000000-1-4999', resourceId: null }],
    ['no id', { videoUrl: VIDEO }, 3, { id: 'sv-1700000000000-3-4999', resourceId: null }],
  ])('%s', (_, raw, index, expected) => {
    expect(starShowItem(raw, index, fixed)).toMatchObject(expected)
  })

  it.each([
    [0, '甜妹小鹿', '今天也是元气满满的一天，跟着节奏一起放松一下'],
    [7, '舞蹈小柔', '随手记录一段好看的舞蹈，快乐就要简单一点'],
    [11, '镜头里的夏夏', '镜头里的小美好，适合睡前轻松看一看'],
  ])('index %i without author and title shows the built-in name and line', (index, author, description) => {
    expect(starShowItem({ id: 1, videoUrl: VIDEO }, index, fixed)).toMatchObject({ author, description })
  })

  it('keeps the server texts, likes and an exactly-true favorite; invents likes only for display', () => {
    const full = starShowItem({ id: 1, videoUrl: VIDEO, author: ' 阿宁 ', title: '街景', likeCount: 0, favorited: true, coverUrl: 'javascript:x' }, 0, fixed)
    expect(full).toMatchObject({ author: '阿宁', description: '街景', likes: 0, serverLikes: 0, favorited: true, coverUrl: null })
    expect(starShowItem({ id: 1, videoUrl: VIDEO, favorited: 'true' }, 0, fixed).favorited).toBe(false)
    for (const random of [0, 0.999999]) {
      const item = starShowItem({ id: 1, videoUrl: VIDEO }, 0, { ...fixed, random: () => random })
      expect(item.serverLikes).toBeNull()
      expect(item.likes).toBeGreaterThanOrEqual(1200)
      expect(item.likes).toBeLessThanOrEqual(29199)
    }
  })

  it.each([
    ['no object', null, '暂无短视频资源'],
    ['no video address', { id: 1 }, '暂无短视频资源'],
    ['an address that is not http', { id: 1, videoUrl: 'file:///etc/passwd' }, '暂无短视频资源'],
  ])('refuses %s', async (_, data, message) => {
    const api = { get: vi.fn(async () => answer(data)) }
    await expect(createStarShowRepository(api, fixed).fetchNext(0)).rejects.toThrow(message)
  })

  it('says the server message or the fallback when the fetch fails', async () => {
    await expect(createStarShowRepository({ get: async () => answer(null, 500) }).fetchNext(0)).rejects.toThrow('服务繁忙')
    await expect(createStarShowRepository({ get: async () => Promise.reject(new Error('Network Error')) }).fetchNext(0)).rejects.toThrow('视频加载失败')
  })
})

describe('star show favorites', () => {
  it('sends only what the server said: a made-up like count or name never goes out', async () => {
    const api = { post: vi.fn(async () => answer(null)) }
    const repository = createStarShowRepository(api, fixed)
    const bare = starShowItem({ id: 3102, videoUrl: VIDEO }, 2, fixed)
    await repository.favorite(bare)
    expect(api.post).toHaveBeenCalledWith(StarShowPath.favorite, { resourceId: '3102', title: '', author: '', coverUrl: '' })
    const full = starShowItem({ id: 3104, videoUrl: VIDEO, author: '阿宁', title: '街景', likeCount: 870 }, 0, fixed)
    await repository.favorite(full)
    expect(api.post).toHaveBeenLastCalledWith(StarShowPath.favorite, { resourceId: '3104', title: '街景', author: '阿宁', coverUrl: '', likeCount: 870 })
    expect(repository.favoritesVersion.value).toBe(2)
  })

  it('calls nothing without a resource id, and counts only successful changes', async () => {
    const api = { post: vi.fn(async () => answer(null, 500)), delete: vi.fn(async () => answer(null)) }
    const repository = createStarShowRepository(api, fixed)
    await repository.favorite(starShowItem({ id: 'abc', videoUrl: VIDEO }, 0, fixed))
    expect(api.post).not.toHaveBeenCalled()
    await expect(repository.favorite(starShowItem({ id: 5, videoUrl: VIDEO }, 0, fixed))).rejects.toThrow('服务繁忙')
    await repository.unfavorite('5')
    expect(api.delete).toHaveBeenCalledWith('/app/short-video/favorite/5')
    expect(repository.favoritesVersion.value).toBe(1)
  })

  it.each([
    ['by author', { author: '阿宁', title: '街景' }, '@阿宁'],
    ['by title', { title: '街景' }, '街景'],
    ['neither', {}, '星秀'],
  ])('titles a favorite record %s', (_, raw, title) => {
    expect(favoriteRecord({ id: 1, resourceId: 2, videoUrl: VIDEO, ...raw }).title).toBe(title)
  })
})
