// The moment sheet with a fake repository: a comment liked twice quickly sends like and
// then unlike in that order and shows the server's count again; deleting a root takes its
// replies and their answers out of the total; B's markup in a comment stays text; any
// call answering that the moment is gone turns the open sheet to its deleted state.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { ApiError } from '../../../api/envelope.js'
import { storage } from '../../../app/storage.js'
import { mount, unmountAll } from '../../../test/mount.js'
import MomentDetailView from '../components/MomentDetailView.vue'

vi.mock('../../../session/gameCatalog.js', () => ({ gameCatalog: { fetchEnabled: async () => [], subscribe: () => () => {} } }))

const flush = async () => {
  for (let i = 0; i < 6; i += 1) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}
const comment = (id, extra = {}) => ({
  id,
  userId: '2',
  publicUserId: 'demo2',
  name: 'B',
  avatarUrl: '',
  replyUserId: '',
  replyName: '',
  replyCommentId: '',
  rootId: id,
  content: `c${id}`,
  createTime: new Date(2026, 0, 1, 0, Number(id)),
  likeCount: 3,
  likeStatus: false,
  replyCount: 0,
  ...extra,
})
function moment(comments) {
  return {
    id: '7',
    userId: '1',
    userName: 'A',
    userPublicId: 'demo',
    userAvatarUrl: '',
    authorIsProvider: false,
    authorServiceTypes: [],
    content: 'hello',
    gameId: '',
    media: [],
    createTime: new Date(),
    likeStatus: false,
    favorited: false,
    likeCount: 0,
    comments,
    commentCount: comments.length,
    rootCommentCount: comments.filter((entry) => !entry.replyCommentId).length,
  }
}

afterEach(() => {
  unmountAll()
  storage.remove('user_info_cache')
})

describe('the moment sheet', () => {
  it('sends a comment like and unlike one after the other, and shows the server count again', async () => {
    const calls = []
    let release
    const repository = {
      detail: vi.fn(async () => moment([comment('1', { content: '<img src=x onerror=alert(1)>' })])),
      likeComment: vi.fn(async (id, on) => {
        calls.push(`start ${on}`)
        if (on) await new Promise((resolve) => (release = resolve))
        calls.push(`end ${on}`)
      }),
    }
    const { root } = mount(MomentDetailView, { target: { kind: 'moment', momentId: '7' }, repository })
    await flush()
    expect(root.querySelector('[data-testid="moment-comment"] .comment-text').textContent).toBe('<img src=x onerror=alert(1)>')
    expect(root.querySelector('img[src="x"]')).toBeNull()
    const like = () => root.querySelector('[data-testid="comment-like"]')
    like().click()
    await nextTick()
    expect(like().textContent.trim()).toBe('4')
    like().click()
    await flush()
    expect(calls).toEqual(['start true'])
    release()
    await flush()
    expect(calls).toEqual(['start true', 'end true', 'start false', 'end false'])
    expect(like().textContent.trim()).toBe('3')
  })

  it('removes a root with its replies and their answers from the total', async () => {
    const comments = [
      comment('1', { replyCount: 3 }),
      comment('2', { replyCommentId: '1', rootId: '1' }),
      comment('3', { replyCommentId: '1', rootId: '1' }),
      comment('4', { replyCommentId: '1', rootId: '1' }),
      comment('5', { replyCommentId: '2', rootId: '1' }),
      comment('6'),
    ]
    // The signed-in user wrote the moment, so every comment under it may be deleted.
    storage.set('user_info_cache', JSON.stringify({ id: 1, username: 'demo' }))
    const repository = { detail: vi.fn(async () => moment(comments)), deleteComment: vi.fn(async () => {}) }
    const { root } = mount(MomentDetailView, { target: { kind: 'moment', momentId: '7' }, repository })
    await flush()
    const total = () => root.querySelector('[data-testid="moment-comment-total"]').textContent
    expect(total()).toBe('6')
    root.querySelector('[data-comment-id="1"] .comment-more').click()
    await nextTick()
    document.querySelector('[data-testid="comment-menu-delete"]').click()
    await nextTick()
    document.querySelector('.danger-confirm-ok, .is-danger').click()
    await flush()
    expect(repository.deleteComment).toHaveBeenCalledWith('1')
    expect(total()).toBe('1')
    expect([...root.querySelectorAll('[data-testid="moment-comment"]')].map((node) => node.dataset.commentId)).toEqual(['6'])
  })

  it('keeps "回复 @name" on a reply whose answered reply is not loaded, and none on an answer to the root; names isolated', async () => {
    const comments = [
      comment('1', { replyCount: 5 }),
      // Names isolated: an unclosed override in one stops at its end.
      comment('2', { replyCommentId: '1', rootId: '1', replyName: 'A', name: 'C\u202E' }),
      // Answers reply 9, which sits on a later page.
      comment('4', { replyCommentId: '9', rootId: '1', replyName: '小白' }),
    ]
    const { root } = mount(MomentDetailView, { target: { kind: 'moment', momentId: '7' }, repository: { detail: vi.fn(async () => moment(comments)) } })
    await flush()
    const text = (id) => root.querySelector(`[data-testid="moment-reply"][data-comment-id="${id}"] .comment-text`).textContent.replace(/\s+/g, ' ')
    expect(text('2')).toBe('\u2068C\u2069：c2')
    expect(text('4')).toBe('\u2068B\u2069 回复 @\u2068小白\u2069：c4')
  })

  const typeAndSend = (root) => {
    const field = root.querySelector('[data-testid="moment-comment-input"]')
    field.value = '还在吗'
    field.dispatchEvent(new Event('input'))
    return nextTick().then(() => root.querySelector('[data-testid="moment-comment-send"]').click())
  }
  const gone = '动态不存在或已删除'
  it.each([
    {
      name: 'a like answered that the moment is gone shows the deleted state',
      call: 'like',
      act: (root) => root.querySelector('[data-testid="moment-like"]').click(),
      message: gone,
      shown: false,
    },
    {
      name: 'a favorite answered so shows the deleted state',
      call: 'favorite',
      act: (root) => root.querySelector('[data-testid="moment-favorite"]').click(),
      message: gone,
      shown: false,
    },
    { name: 'a comment answered so shows the deleted state', call: 'comment', act: typeAndSend, message: gone, shown: false },
    {
      name: 'a comment like answered so shows the deleted state',
      call: 'likeComment',
      act: (root) => root.querySelector('[data-testid="comment-like"]').click(),
      message: gone,
      shown: false,
    },
    // Only the moment's own absence counts: a reply target that is gone leaves it shown.
    { name: 'a comment refused for its missing reply target keeps the moment', call: 'comment', act: typeAndSend, message: '回复的评论不存在', shown: true },
  ])('$name', async ({ call, act, message, shown }) => {
    const repository = {
      detail: vi.fn(async () => moment([comment('1')])),
      [call]: vi.fn(async () => {
        throw new ApiError(message, shown ? 400 : 404)
      }),
    }
    const deleted = []
    const onDeleted = (event) => deleted.push(event.detail)
    window.addEventListener('zq:community-moment-deleted', onDeleted)
    const { root } = mount(MomentDetailView, { target: { kind: 'moment', momentId: '7' }, repository })
    await flush()
    await act(root)
    await flush()
    window.removeEventListener('zq:community-moment-deleted', onDeleted)
    expect(repository[call]).toHaveBeenCalled()
    expect(Boolean(root.querySelector('[data-testid="moment-gone"]'))).toBe(!shown)
    expect(Boolean(root.querySelector('.detail-moment'))).toBe(shown)
    // The feed drops the card of a moment found gone.
    expect(deleted).toEqual(shown ? [] : ['7'])
  })
})
