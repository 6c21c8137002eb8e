/*
 * A text bubble's long text: past LONG_TEXT_LENGTH characters only its beginning is read
 * and drawn until "展开"; expanded, the rest is read and drawn piece by piece, one piece
 * per animation frame, so that no task of a huge message blocks the window.
 * `pieces` is a list of segment lists; each is drawn by a component of its own, so a
 * frame that adds pieces leaves those drawn before untouched.
 */
import { computed, onScopeDispose, ref, shallowRef, watch } from 'vue'
import { foldedSegments, messageTextChunks, segmentPieces, tokenizeMessageText } from '../bubbles/textTokens.js'

export const LONG_TEXT_LENGTH = 1000
const PIECE_CHARS = 2000
const PIECE_SEGMENTS = 200
// Pieces drawn per frame after the first: a frame's cost is mostly the browser's work on
// the text already drawn, so fewer frames with more each draw the text sooner.
const PIECES_PER_FRAME = 4

function nextFrame(step) {
  const id = requestAnimationFrame(step)
  return () => cancelAnimationFrame(id)
}

export function useFoldedText(source, keyword, { limit = LONG_TEXT_LENGTH, schedule = nextFrame } = {}) {
  const expanded = ref(false)
  const long = computed(() => source().length > limit)
  const pieces = shallowRef([])
  const drawing = ref(false)
  let cancel = null

  function stop() {
    cancel?.()
    cancel = null
    drawing.value = false
  }

  function draw() {
    stop()
    const value = source()
    const word = keyword()
    if (!long.value) {
      pieces.value = [tokenizeMessageText(value, word)]
      return
    }
    if (!expanded.value) {
      pieces.value = [foldedSegments(value, word, limit)]
      return
    }
    const queue = segmentPieces(messageTextChunks(value, word), { chars: PIECE_CHARS, count: PIECE_SEGMENTS })
    let drawn = []
    drawing.value = true
    // A few pieces a frame: what costs is drawing their elements, after this step.
    const step = (count = PIECES_PER_FRAME) => {
      cancel = null
      const added = []
      for (let next = queue.next(); !next.done; next = added.length < count ? queue.next() : { done: true }) added.push(next.value)
      if (!added.length) {
        drawing.value = false
        return
      }
      drawn = drawn.concat(added)
      pieces.value = drawn
      cancel = schedule(() => step())
    }
    // The first piece alone is drawn at once, so the bubble never shrinks on "展开".
    step(1)
  }

  watch([source, keyword, expanded], draw, { immediate: true })
  onScopeDispose(stop)

  return {
    long,
    expanded,
    pieces,
    drawing,
    toggle: () => (expanded.value = !expanded.value),
  }
}
