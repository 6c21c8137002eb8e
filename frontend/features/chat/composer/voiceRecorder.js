/*
 * Recording a voice message: the preferred microphone, a media recorder in the first
 * type phones play (mp4/aac, else mpeg), else raw samples written as a 16-bit PCM WAV.
 * A recording stops by itself after 60 s and hands its clip to `onLimit`.
 */
import { buildAudioAsset } from '../../../session/chat/attachments/index.js'

export const VOICE_MAX_MS = 60_000
export const RECORDER_TYPES = Object.freeze(['audio/mp4;codecs=mp4a.40.2', 'audio/mp4', 'audio/aac', 'audio/mpeg'])
export const VoiceErrors = Object.freeze({
  unsupported: '当前环境不支持录音',
  noPortableFormat: '当前环境无法生成可跨端播放的语音格式，请使用支持 wav 或 aac/m4a 录音的环境',
  notRecording: '当前没有正在进行的录音',
  empty: '录音内容为空，请重试',
  stopFailed: '录音结束失败',
  permission: '麦克风权限未开启',
  noDevice: '未检测到可用麦克风',
  failed: '录音失败，请重试',
})

export function recorderTypeOf(isTypeSupported) {
  if (typeof isTypeSupported !== 'function') return ''
  return RECORDER_TYPES.find((type) => isTypeSupported(type)) ?? ''
}

export function extensionOfRecording(type) {
  const base = String(type ?? '')
    .split(';')[0]
    .trim()
    .toLowerCase()
  if (base === 'audio/mp4' || base === 'audio/aac') return 'm4a'
  if (base === 'audio/mpeg') return 'mp3'
  if (base === 'audio/wav') return 'wav'
  return ''
}

export function recordingErrorText(error) {
  const name = String(error?.name ?? '')
  if (name === 'NotAllowedError' || name === 'SecurityError' || name === 'PermissionDeniedError') return VoiceErrors.permission
  if (name === 'NotFoundError' || name === 'DevicesNotFoundError' || name === 'OverconstrainedError') return VoiceErrors.noDevice
  return (Object.values(VoiceErrors).includes(error?.message) && error.message) || error?.message || VoiceErrors.failed
}

// Mono float samples as a 16-bit PCM WAV (the standard 44-byte header).
export function encodeWav(samples, sampleRate) {
  const rate = Math.max(8000, Math.round(Number(sampleRate) || 44100))
  const data = new DataView(new ArrayBuffer(44 + samples.length * 2))
  const ascii = (offset, value) => [...value].forEach((char, i) => data.setUint8(offset + i, char.charCodeAt(0)))
  ascii(0, 'RIFF')
  data.setUint32(4, 36 + samples.length * 2, true)
  ascii(8, 'WAVE')
  ascii(12, 'fmt ')
  data.setUint32(16, 16, true)
  data.setUint16(20, 1, true)
  data.setUint16(22, 1, true)
  data.setUint32(24, rate, true)
  data.setUint32(28, rate * 2, true)
  data.setUint16(32, 2, true)
  data.setUint16(34, 16, true)
  ascii(36, 'data')
  data.setUint32(40, samples.length * 2, true)
  samples.forEach((sample, i) => {
    const clamped = Math.max(-1, Math.min(1, sample))
    data.setInt16(44 + i * 2, clamped < 0 ? clamped * 0x8000 : clamped * 0x7fff, true)
  })
  return new Blob([data.buffer], { type: 'audio/wav' })
}

/**
 * deps (optional): mediaDevices, MediaRecorder, AudioContext, microphoneId(), now(),
 * setTimer/clearTimer, onLimit(clip) (the 60 s stop), makeClip(file, seconds).
 */
export function createVoiceRecorder(deps = {}) {
  const mediaDevices = deps.mediaDevices ?? globalThis.navigator?.mediaDevices
  const Recorder = deps.MediaRecorder ?? globalThis.MediaRecorder
  const AudioContextClass = deps.AudioContext ?? globalThis.AudioContext
  const now = deps.now ?? Date.now
  const setTimer = deps.setTimer ?? setTimeout
  const clearTimer = deps.clearTimer ?? clearTimeout
  const makeClip = deps.makeClip ?? buildAudioAsset
  let session = null

  function release() {
    if (!session) return
    clearTimer(session.limit)
    for (const track of session.stream?.getTracks?.() ?? []) track.stop()
    session.context?.close?.()
    session = null
  }

  async function start() {
    if (session) return
    if (typeof mediaDevices?.getUserMedia !== 'function') throw new Error(VoiceErrors.unsupported)
    const type = recorderTypeOf(Recorder?.isTypeSupported?.bind(Recorder))
    if (!type && !AudioContextClass) throw new Error(Recorder ? VoiceErrors.noPortableFormat : VoiceErrors.unsupported)
    const microphoneId = deps.microphoneId?.() ?? ''
    let stream
    try {
      stream = await mediaDevices.getUserMedia({ audio: microphoneId ? { deviceId: { exact: microphoneId } } : true, video: false })
    } catch (error) {
      throw new Error(recordingErrorText(error), { cause: error })
    }
    const current = { stream, startedAt: now(), type: type || 'audio/wav', chunks: [], samples: [], sampleRate: 44100 }
    if (type) {
      current.recorder = new Recorder(stream, { mimeType: type })
      current.recorder.ondataavailable = (event) => event.data?.size && current.chunks.push(event.data)
      current.recorder.start()
    } else {
      const context = new AudioContextClass()
      current.context = context
      current.sampleRate = context.sampleRate || 44100
      const input = context.createMediaStreamSource(stream)
      const processor = context.createScriptProcessor(4096, 1, 1)
      processor.onaudioprocess = (event) => current.samples.push(new Float32Array(event.inputBuffer.getChannelData(0)))
      input.connect(processor)
      processor.connect(context.destination)
    }
    session = current
    current.limit = setTimer(async () => {
      if (session !== current) return
      try {
        deps.onLimit?.(await stop())
      } catch (error) {
        deps.onLimit?.(null, error)
      }
    }, VOICE_MAX_MS)
  }

  const elapsedMs = () => (session ? Math.min(VOICE_MAX_MS, now() - session.startedAt) : 0)

  // Ends the recording; answers the clip (buildAudioAsset's record plus durationMs).
  async function stop() {
    const current = session
    if (!current) throw new Error(VoiceErrors.notRecording)
    const durationMs = Math.min(VOICE_MAX_MS, now() - current.startedAt)
    let blob
    try {
      if (current.recorder) {
        blob = await new Promise((resolve, reject) => {
          current.recorder.onstop = () => resolve(new Blob(current.chunks, { type: current.type.split(';')[0] }))
          current.recorder.onerror = () => reject(new Error(VoiceErrors.stopFailed))
          current.recorder.stop()
        })
      } else {
        const total = current.samples.reduce((sum, part) => sum + part.length, 0)
        const joined = new Float32Array(total)
        let at = 0
        for (const part of current.samples) {
          joined.set(part, at)
          at += part.length
        }
        blob = total ? encodeWav(joined, current.sampleRate) : new Blob([], { type: 'audio/wav' })
      }
    } catch (error) {
      release()
      throw new Error(error?.message || VoiceErrors.stopFailed, { cause: error })
    }
    release()
    if (!(blob.size > (current.recorder ? 0 : 44))) throw new Error(VoiceErrors.empty)
    const mime = blob.type || 'audio/mp4'
    const file = new File([blob], `voice-${now()}.${extensionOfRecording(mime) || 'm4a'}`, { type: mime })
    const clip = makeClip(file, Math.max(1, Math.round(durationMs / 1000)))
    return { ...clip, durationMs }
  }

  // Drops the recording without a clip.
  function cancel() {
    const current = session
    if (!current) return
    if (current.recorder && current.recorder.state !== 'inactive') {
      current.recorder.onstop = null
      try {
        current.recorder.stop()
      } catch {
        // already stopped
      }
    }
    release()
  }

  return {
    start,
    stop,
    cancel,
    elapsedMs,
    get recording() {
      return session !== null
    },
  }
}
