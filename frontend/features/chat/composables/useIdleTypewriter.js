/*
 * The empty conversation view's typewriter: each pair's title, then its line below, typed
 * a character at a time, held, erased, and the next pair. It runs only while `idle()`;
 * for a user who prefers reduced motion the first pair stands whole, with no caret.
 */
import { onScopeDispose, ref, watch } from 'vue'
import { prefersReducedMotion } from '../../../app/ui/motion.js'

export const IDLE_PAIRS = [
  ['挑一个会话，聊点今天的新鲜事', '也许下一条消息，会刚好让你今天开心一点。'],
  ['点开一个会话，把想说的话发出去', '有些有趣的对话，只差你先点开那个头像。'],
  ['随便打开一个会话，故事就能继续', '今天的灵感、碎碎念和惊喜，都值得被认真发出去。'],
]
const TYPE_MS = 78
const ERASE_MS = 34
const HOLD_MS = 1700

export function useIdleTypewriter(idle, { reducedMotion = prefersReducedMotion } = {}) {
  const idleTitle = ref('')
  const idleSub = ref('')
  const idleTyping = ref('title')
  let timer = null

  function run() {
    if (reducedMotion()) {
      ;[idleTitle.value, idleSub.value] = IDLE_PAIRS[0]
      idleTyping.value = null
      return
    }
    let pair = 0
    let phase = 'title'
    let index = 0
    const step = () => {
      const [title, sub] = IDLE_PAIRS[pair]
      let delay = TYPE_MS
      if (phase === 'title') {
        idleTitle.value = Array.from(title).slice(0, ++index).join('')
        if (index >= Array.from(title).length) ((phase = 'sub'), (index = 0))
      } else if (phase === 'sub') {
        idleSub.value = Array.from(sub).slice(0, ++index).join('')
        if (index >= Array.from(sub).length) ((phase = 'hold'), (delay = HOLD_MS))
      } else if (phase === 'hold') {
        phase = 'eraseSub'
        delay = ERASE_MS
      } else if (phase === 'eraseSub') {
        idleSub.value = Array.from(idleSub.value).slice(0, -1).join('')
        delay = ERASE_MS
        if (!idleSub.value) phase = 'eraseTitle'
      } else {
        idleTitle.value = Array.from(idleTitle.value).slice(0, -1).join('')
        delay = ERASE_MS
        if (!idleTitle.value) ((pair = (pair + 1) % IDLE_PAIRS.length), (phase = 'title'), (index = 0), (delay = TYPE_MS))
      }
      idleTyping.value = phase === 'sub' || phase === 'eraseSub' || phase === 'hold' ? 'sub' : 'title'
      timer = setTimeout(step, delay)
    }
    step()
  }

  watch(
    idle,
    (isIdle) => {
      clearTimeout(timer)
      timer = null
      if (isIdle) run()
    },
    { immediate: true },
  )
  onScopeDispose(() => clearTimeout(timer))

  return { idleTitle, idleSub, idleTyping }
}
