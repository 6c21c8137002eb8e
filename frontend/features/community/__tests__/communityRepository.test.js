// @vitest-environment node
// A moment id from a peer names one moment or nothing: ids that a URL parser folds into
// the parent path never reach the server.
import { describe, expect, it, vi } from 'vitest'
import { CommunityFallback, createCommunityRepository } from '../communityRepository.js'

describe('community repository ids', () => {
  it.each(['..', '.'])('refuses the moment id %j before any request', async (id) => {
    const api = { get: vi.fn(), post: vi.fn(), delete: vi.fn() }
    const repository = createCommunityRepository(api, { store: {}, writeCache: () => {} })
    await expect(repository.detail(id)).rejects.toThrow(CommunityFallback.detail)
    await expect(repository.comments(id)).rejects.toThrow(CommunityFallback.comments)
    await expect(repository.favorite(id, true)).rejects.toThrow(CommunityFallback.favorite)
    expect([api.get, api.post, api.delete].map((call) => call.mock.calls.length)).toEqual([0, 0, 0])
  })
})
