// @vitest-environment node
// The thread of a moment: where replies go, what expansion shows and loads, how a
// comment's like shows, and what leaves with a deleted comment.
import { describe, expect, it } from 'vitest'
import { buildThread, commentLike, expandedCount, expansion, expandLabel, menuPlace, withDescendants } from '../momentThread.js'

const at = (minute) => new Date(2026, 0, 1, 0, minute)
const c = (id, { reply = '', root = id, minute = 0, replyCount = 0 } = {}) => ({
  id,
  replyCommentId: reply,
  rootId: root,
  createTime: at(minute),
  replyCount,
  likeCount: 0,
  likeStatus: false,
})
const shape = (thread) => thread.map(({ root, replies }) => [root.id, replies.map((reply) => reply.id)])

describe('building the thread', () => {
  it.each([
    [
      'replies under their root, oldest first',
      [c('r'), c('b', { reply: 'r', root: 'r', minute: 5 }), c('a', { reply: 'r', root: 'r', minute: 1 })],
      [['r', ['a', 'b']]],
    ],
    ['a reply to a reply stays under the root', [c('r'), c('a', { reply: 'r', root: 'r' }), c('b', { reply: 'a', root: 'r', minute: 2 })], [['r', ['a', 'b']]]],
    [
      'an orphan reply shows as a root and gathers its siblings',
      [c('x', { reply: 'gone', root: 'gone' }), c('y', { reply: 'x', root: 'gone', minute: 1 }), c('r')],
      [
        ['x', ['y']],
        ['r', []],
      ],
    ],
    ['a reply naming itself as root shows as a root', [c('s', { reply: 'q', root: 's' })], [['s', []]]],
  ])('%s', (_name, comments, expected) => {
    expect(shape(buildThread(comments))).toEqual(expected)
  })
})

describe('expanding replies', () => {
  it('shows 2 of 25, then loads page after page showing ten more each time', () => {
    const root = c('r', { replyCount: 25 })
    let loaded = 2
    let stored
    const steps = []
    for (let press = 0; press < 3; press += 1) {
      const state = expansion({ root, loaded, stored })
      steps.push([state.shown, state.canExpand, state.mustFetch])
      if (state.mustFetch) loaded = Math.min(25, loaded === 2 ? 10 : loaded + 10)
      stored = expandedCount(stored, loaded)
    }
    expect(steps).toEqual([
      [2, true, true],
      [10, true, true],
      [20, true, true],
    ])
    expect(expansion({ root, loaded: 25, stored: 25 })).toMatchObject({ canExpand: false, canCollapse: true })
    expect([expandLabel(root), expandLabel({ replyCount: 0 })]).toEqual(['继续展开（25 条回复）', '继续展开'])
  })
})

describe('comment likes and deletion', () => {
  it.each([
    ['no override', undefined, false, 3, { liked: false, count: 3 }],
    ['liked locally', true, false, 3, { liked: true, count: 4 }],
    ['override equal to the server', true, true, 3, { liked: true, count: 3 }],
    ['unliked at zero', false, true, 0, { liked: false, count: 0 }],
  ])('%s', (_name, override, likeStatus, likeCount, expected) => {
    expect(commentLike({ likeStatus, likeCount }, override)).toEqual(expected)
  })

  it('removes a root with its three replies and the answer to one of them', () => {
    const comments = [
      c('r'),
      c('a', { reply: 'r', root: 'r' }),
      c('b', { reply: 'r', root: 'r' }),
      c('d', { reply: 'r', root: 'r' }),
      c('e', { reply: 'a', root: 'r' }),
      c('o'),
    ]
    expect([...withDescendants(comments, 'r')].sort()).toEqual(['a', 'b', 'd', 'e', 'r'])
  })

  it('keeps the menu inside the window', () => {
    expect(menuPlace({ x: 990, y: 700, width: 1000, height: 760, canDelete: true })).toEqual({ x: 860, y: 580 })
    expect(menuPlace({ x: 10, y: 700, width: 1000, height: 760, canDelete: false })).toEqual({ x: 10, y: 616 })
  })
})
