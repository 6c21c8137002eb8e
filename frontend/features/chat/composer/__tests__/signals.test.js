// @vitest-environment node
// The typing signal's timing and the voice recorder's 60-second stop and WAV output.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createTypingSignal } from '../typingSignal.js'
import { VOICE_MAX_MS, createVoiceRecorder, encodeWav, extensionOfRecording, recorderTypeOf, recordingErrorText } from '../voiceRecorder.js'

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }))
afterEach(() => vi.useRealTimers())

describe('the typing signal', () => {
  it('sends typing at most every 3 s and its end once, 5 s after the last change', () => {
    const sent = []
    const signal = createTypingSignal({ send: (typing) => sent.push(typing) })
    signal.change('a')
    vi.advanceTimersByTime(1000)
    signal.change('ab')
    vi.advanceTimersByTime(2100)
    signal.change('abc')
    expect(sent).toEqual([true, true])
    vi.advanceTimersByTime(4999)
    expect(sent).toEqual([true, true])
    vi.advanceTimersByTime(1)
    signal.end()
    expect(sent).toEqual([true, true, false])
  })

  it('ignores blank text and an unfocused field, and ends at once when asked', () => {
    const sent = []
    const signal = createTypingSignal({ send: (typing) => sent.push(typing) })
    signal.change('   ')
    signal.change('x', { focused: false })
    signal.end()
    expect(sent).toEqual([])
    signal.change('x')
    signal.end()
    signal.end()
    expect(sent).toEqual([true, false])
  })
})

// A media recorder that yields one chunk when stopped.
class FakeRecorder {
  static isTypeSupported = (type) => type === 'audio/mp4'
  constructor(stream, options) {
    this.options = options
    this.state = 'inactive'
  }
  start() {
    this.state = 'recording'
  }
  stop() {
    this.state = 'inactive'
    this.ondataavailable?.({ data: new Blob(['m4a-bytes'], { type: 'audio/mp4' }) })
    queueMicrotask(() => this.onstop?.())
  }
}

describe('the voice recorder', () => {
  const stream = () => ({ getTracks: () => [{ stop: vi.fn() }] })
  const makeClip = (file, seconds) => ({ file, durationSeconds: seconds })

  it('stops by itself at 60 s and hands over the clip without a press', async () => {
    const onLimit = vi.fn()
    const recorder = createVoiceRecorder({ mediaDevices: { getUserMedia: async () => stream() }, MediaRecorder: FakeRecorder, onLimit, makeClip })
    await recorder.start()
    vi.advanceTimersByTime(VOICE_MAX_MS - 1)
    expect(onLimit).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(onLimit).toHaveBeenCalledTimes(1)
    const [clip] = onLimit.mock.calls[0]
    expect(clip).toMatchObject({ durationSeconds: 60, durationMs: 60_000 })
    expect(clip.file.name).toMatch(/^voice-\d+\.m4a$/)
    expect(recorder.recording).toBe(false)
  })

  it('asks for the preferred microphone exactly, and names the refusals', async () => {
    const getUserMedia = vi.fn(async () => {
      throw Object.assign(new Error('x'), { name: 'NotAllowedError' })
    })
    const recorder = createVoiceRecorder({ mediaDevices: { getUserMedia }, MediaRecorder: FakeRecorder, microphoneId: () => 'mic-2' })
    await expect(recorder.start()).rejects.toThrow('麦克风权限未开启')
    expect(getUserMedia).toHaveBeenCalledWith({ audio: { deviceId: { exact: 'mic-2' } }, video: false })
    await expect(createVoiceRecorder({ mediaDevices: {} }).start()).rejects.toThrow('当前环境不支持录音')
    await expect(recorder.stop()).rejects.toThrow('当前没有正在进行的录音')
    expect(recordingErrorText({ name: 'NotFoundError' })).toBe('未检测到可用麦克风')
    expect(recordingErrorText({})).toBe('录音失败，请重试')
  })

  it('picks the first type phones play and its file extension', () => {
    expect(recorderTypeOf((type) => type === 'audio/aac' || type === 'audio/mpeg')).toBe('audio/aac')
    expect(recorderTypeOf(() => false)).toBe('')
    expect([
      extensionOfRecording('audio/mp4;codecs=mp4a.40.2'),
      extensionOfRecording('audio/aac'),
      extensionOfRecording('audio/mpeg'),
      extensionOfRecording('audio/wav'),
    ]).toEqual(['m4a', 'm4a', 'mp3', 'wav'])
  })

  it('writes 16-bit mono PCM with the 44-byte header and a floor of 8000 Hz', async () => {
    const wav = encodeWav(new Float32Array([0, 1, -1, 2]), 4000)
    const bytes = new DataView(await wav.arrayBuffer())
    const ascii = (at) => String.fromCharCode(...[0, 1, 2, 3].map((i) => bytes.getUint8(at + i)))
    expect([ascii(0), ascii(8), ascii(12), ascii(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data'])
    expect(wav.size).toBe(44 + 8)
    expect([bytes.getUint32(24, true), bytes.getUint16(22, true), bytes.getUint16(34, true), bytes.getUint32(40, true)]).toEqual([8000, 1, 16, 8])
    expect([bytes.getInt16(44, true), bytes.getInt16(46, true), bytes.getInt16(48, true), bytes.getInt16(50, true)]).toEqual([0, 32767, -32768, 32767])
  })
})
