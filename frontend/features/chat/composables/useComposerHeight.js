/*
 * The composer's height: dragged up from its top edge between its natural height and half
 * again, kept in storage (written once the drag rests), and the field's and the voice
 * panel's heights derived from it.
 */
import { computed, onScopeDispose, ref } from 'vue'
import { StorageKeys, storage } from '../../../app/storage.js'

export const NATURAL_HEIGHT = 176
const CHROME_HEIGHT = 84
const FOOT_HEIGHT = 44
export const HEIGHT_SAVE_DELAY_MS = 120

export function clampHeight(value) {
  const number = Math.round(Number(value))
  if (!Number.isFinite(number)) return NATURAL_HEIGHT
  return Math.min(Math.round(NATURAL_HEIGHT * 1.5), Math.max(NATURAL_HEIGHT, number))
}

export function useComposerHeight() {
  const height = ref(NATURAL_HEIGHT)
  const heightKey = StorageKeys.uiComposerHeightPrefix
  let heightTimer = null

  // The field takes what the composer's height leaves beside the toolbar and the footer;
  // the banner, bars and tray come on top of it.
  const fieldStyle = computed(() => ({ height: `${Math.max(height.value, NATURAL_HEIGHT) - CHROME_HEIGHT}px` }))
  // The voice panel stands in for the field and the footer at the same height: no jump.
  const voiceStyle = computed(() => ({ height: `${Math.max(height.value, NATURAL_HEIGHT) - CHROME_HEIGHT + FOOT_HEIGHT}px` }))

  function restoreHeight() {
    height.value = clampHeight(storage.get(heightKey) ?? NATURAL_HEIGHT)
  }

  function startResize(event) {
    event.preventDefault()
    const startY = event.clientY
    const startHeight = height.value
    const move = (moveEvent) => {
      height.value = clampHeight(startHeight + startY - moveEvent.clientY)
      clearTimeout(heightTimer)
      heightTimer = setTimeout(() => storage.set(heightKey, String(height.value)), HEIGHT_SAVE_DELAY_MS)
    }
    const up = () => {
      window.removeEventListener('pointermove', move)
      window.removeEventListener('pointerup', up)
    }
    window.addEventListener('pointermove', move)
    window.addEventListener('pointerup', up)
  }

  onScopeDispose(() => clearTimeout(heightTimer))

  return { height, fieldStyle, voiceStyle, restoreHeight, startResize }
}
