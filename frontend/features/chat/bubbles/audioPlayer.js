// The window's one audio player: starting a message's audio stops whatever played.
import { shallowRef } from 'vue'

export function createAudioPlayer({ createAudio = () => new Audio() } = {}) {
  const playingId = shallowRef('')
  let audio = null
  let generation = 0

  const clear = (mine) => {
    if (mine === generation) playingId.value = ''
  }

  function element() {
    if (audio) return audio
    audio = createAudio()
    audio.addEventListener('ended', () => clear(generation))
    audio.addEventListener('error', () => clear(generation))
    return audio
  }

  function stopAudioPlayback() {
    generation++
    playingId.value = ''
    if (!audio) return
    audio.pause()
    audio.removeAttribute?.('src')
  }

  // Plays the message's audio, or stops it when it is the one playing.
  async function toggleAudioPlayback({ messageId, src }) {
    const id = String(messageId ?? '')
    if (id && playingId.value === id) {
      stopAudioPlayback()
      return false
    }
    stopAudioPlayback()
    if (!id || !src) return false
    const mine = generation
    const player = element()
    player.src = src
    playingId.value = id
    try {
      await player.play()
      return mine === generation
    } catch {
      clear(mine)
      return false
    }
  }

  return {
    playingId,
    toggleAudioPlayback,
    stopAudioPlayback,
    isAudioPlaying: (messageId) => playingId.value !== '' && playingId.value === String(messageId ?? ''),
  }
}

export const audioPlayer = createAudioPlayer()
