// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { createAudioPlayer } from '../audioPlayer.js'
import { createMediaPreview } from '../../../../shared/media/mediaPreview.js'

function fakeAudio({ failPlay = false } = {}) {
  const listeners = {}
  const audio = {
    src: '',
    paused: true,
    plays: [],
    addEventListener: (name, fn) => (listeners[name] = fn),
    removeAttribute: () => (audio.src = ''),
    pause: () => (audio.paused = true),
    play: vi.fn(async () => {
      if (failPlay) throw new Error('NotAllowedError')
      audio.paused = false
      audio.plays.push(audio.src)
    }),
    emit: (name) => listeners[name]?.(),
  }
  return audio
}

describe('the single audio player', () => {
  it('plays one message at a time and stops on a second press', async () => {
    const audio = fakeAudio()
    const player = createAudioPlayer({ createAudio: () => audio })
    await player.toggleAudioPlayback({ messageId: 'a', src: 'a.m4a' })
    await player.toggleAudioPlayback({ messageId: 'b', src: 'b.m4a' })
    expect([player.isAudioPlaying('a'), player.isAudioPlaying('b'), audio.plays]).toEqual([false, true, ['a.m4a', 'b.m4a']])
    await player.toggleAudioPlayback({ messageId: 'b', src: 'b.m4a' })
    expect([player.playingId.value, audio.paused]).toEqual(['', true])
  })

  it.each([
    ['the audio ends', (audio) => audio.emit('ended')],
    ['the audio fails', (audio) => audio.emit('error')],
  ])('clears the playing message when %s', async (_, event) => {
    const audio = fakeAudio()
    const player = createAudioPlayer({ createAudio: () => audio })
    await player.toggleAudioPlayback({ messageId: 'a', src: 'a.m4a' })
    event(audio)
    expect(player.isAudioPlaying('a')).toBe(false)
  })

  it('clears a start the page refused, and plays nothing without an address', async () => {
    const player = createAudioPlayer({ createAudio: () => fakeAudio({ failPlay: true }) })
    expect(await player.toggleAudioPlayback({ messageId: 'a', src: 'a.m4a' })).toBe(false)
    expect(player.playingId.value).toBe('')
    expect(await player.toggleAudioPlayback({ messageId: 'b', src: '' })).toBe(false)
  })
})

describe('the shared media preview', () => {
  it('clamps the gallery index, wraps its steps and keeps one preview', () => {
    const media = createMediaPreview()
    media.openImageGallery({ items: [{ src: 'a' }, { src: '' }, { src: 'b' }, { src: 'c' }], index: 9 })
    expect(media.preview.value).toMatchObject({ src: 'c', index: 2 })
    media.stepImageGallery(1)
    expect(media.preview.value).toMatchObject({ src: 'a', index: 0 })
    media.stepImageGallery(-1)
    expect(media.preview.value.src).toBe('c')
    media.openVideoPreview({ src: 'v.mp4', poster: 'p.jpg' })
    expect(media.preview.value).toEqual({ kind: 'video', src: 'v.mp4', poster: 'p.jpg', title: '' })
  })

  it('shows the preview in the first host only, a host shown again going last', () => {
    const media = createMediaPreview()
    const [a, b] = [{}, {}]
    media.enterHost(a)
    media.enterHost(b)
    media.enterHost(a)
    expect([media.isShowingHost(a), media.isShowingHost(b)]).toEqual([false, true])
    media.leaveHost(b)
    expect(media.isShowingHost(a)).toBe(true)
  })
})
