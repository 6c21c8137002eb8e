// The message favourites as mounted: the saved words and the senders' nicks are other
// people's, and reach the rows and the detail as text.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { favoriteRecord } from '../favoriteRecords.js'

const HOSTILE = '<img src=x onerror="window.__hit=1">'
const rows = [
  favoriteRecord({ id: '1', elemType: 1, fromUserId: 'u1', summary: HOSTILE, textContent: `正文${HOSTILE}` }),
  favoriteRecord({ id: '2', elemType: 6, fromUserId: 'u2', summary: '[文件]', fileName: `${HOSTILE}.pdf`, fileSize: 2048 }),
]

vi.mock('../favoritesRepository.js', () => ({
  FAVORITES_PAGE_SIZE: 20,
  favoritesRepository: {
    page: async () => ({ rows, total: rows.length }),
    counts: async () => ({ total: 2, text: 1, image: 0, video: 0, file: 1 }),
    delete: async () => {},
  },
}))
vi.mock('../../../session/chat/imService.js', () => ({
  imService: { getUserProfiles: async (ids) => ids.map((userID) => ({ userID, nick: `${HOSTILE}${userID}`, avatar: '' })) },
}))
vi.mock('../../chat/index.js', () => ({ mediaPreview: {}, fileDownload: {} }))

afterEach(unmountAll)

describe('the favourites pane', () => {
  it('shows saved text, file names and sender nicks as text', async () => {
    const { default: FavoritesPane } = await import('../components/FavoritesPane.vue')
    const { root } = mount(FavoritesPane)
    await vi.waitFor(() => expect(root.textContent).toContain(`${HOSTILE}u2`))
    await nextTick()
    expect(root.querySelector('[onerror]')).toBeNull()
    for (const shown of [`正文${HOSTILE}`, `${HOSTILE}.pdf`, `${HOSTILE}u1`]) expect(root.textContent).toContain(shown)
  })
})
