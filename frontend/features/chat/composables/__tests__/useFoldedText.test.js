// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { useFoldedText } from '../useFoldedText.js'

// The frames the composable asks for, run by the test one at a time; each draws one piece.
function frames() {
  const queue = []
  return {
    schedule(step) {
      queue.push(step)
      return () => queue.splice(queue.indexOf(step) >>> 0, 1)
    },
    pending: () => queue.length,
    run: () => queue.shift()?.(),
  }
}

const drawnText = (pieces) =>
  pieces
    .flat()
    .map((s) => (s.type === 'emoji' ? `[e:${s.id}]` : s.text))
    .join('')

function fold(value, { limit = 100 } = {}) {
  const scope = effectScope()
  const source = ref(value)
  const keyword = ref('')
  const clock = frames()
  const state = scope.run(() =>
    useFoldedText(
      () => source.value,
      () => keyword.value,
      { limit, schedule: clock.schedule },
    ),
  )
  return { ...state, source, keyword, clock, scope }
}

const LONG = `看 www.quillo.com 13800138000 [e:smile] ${'长文本 '.repeat(20000)}结尾 13800138000`

describe('useFoldedText', () => {
  it('draws a short text whole, with no fold', () => {
    const view = fold('短消息 www.quillo.com')
    expect([view.long.value, drawnText(view.pieces.value), view.clock.pending()]).toEqual([false, '短消息 www.quillo.com', 0])
  })

  it('shows only the beginning of a long text until expanded, then all of it over several frames', async () => {
    const view = fold(LONG)
    expect(view.long.value).toBe(true)
    expect(drawnText(view.pieces.value)).toBe(LONG.slice(0, 100))
    expect(view.clock.pending()).toBe(0)

    view.toggle()
    await nextTick()
    const first = view.pieces.value.length
    expect(drawnText(view.pieces.value).length).toBeGreaterThanOrEqual(100)
    expect(drawnText(view.pieces.value).length).toBeLessThan(LONG.length)
    // One piece at the press, a few a frame after it.
    expect(first).toBe(1)
    let frameCount = 0
    const added = []
    while (view.clock.pending()) {
      const before = view.pieces.value
      view.clock.run()
      frameCount++
      added.push(view.pieces.value.length - before.length)
      // Pieces drawn before stay the same objects: their components are not drawn again.
      expect(view.pieces.value.slice(0, before.length)).toEqual(before)
      expect(view.pieces.value.slice(0, before.length).every((piece, i) => piece === before[i])).toBe(true)
    }
    expect(frameCount).toBeGreaterThan(0)
    expect(Math.max(...added)).toBe(4)
    expect(view.pieces.value.length).toBeGreaterThan(first)
    expect(drawnText(view.pieces.value)).toBe(LONG)
    expect(
      view.pieces.value
        .flat()
        .filter((s) => s.type === 'link')
        .map((s) => s.kind),
    ).toEqual(['url', 'phone', 'phone'])
    expect(view.drawing.value).toBe(false)
  })

  it('stops drawing when folded again, when the text changes and when the bubble goes', async () => {
    const view = fold(LONG)
    view.toggle()
    await nextTick()
    expect(view.clock.pending()).toBe(1)
    view.toggle()
    await nextTick()
    expect([view.clock.pending(), drawnText(view.pieces.value)]).toEqual([0, LONG.slice(0, 100)])

    view.toggle()
    await nextTick()
    view.source.value = `${LONG} 译文`
    await nextTick()
    expect(view.clock.pending()).toBe(1)
    while (view.clock.pending()) view.clock.run()
    expect(drawnText(view.pieces.value)).toBe(`${LONG} 译文`)

    view.source.value = LONG
    await nextTick()
    view.scope.stop()
    expect(view.clock.pending()).toBe(0)
  })
})
