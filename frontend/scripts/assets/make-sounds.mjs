#!/usr/bin/env node
// Synthesises the eight message sounds into public/audio/. The WAV files are written here
// sample by sample; the two MP3 files are encoded from the same synthesis with `lame`
// (Debian package "lame"), which is needed only to regenerate them.
// Usage: node scripts/assets/make-sounds.mjs
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'

const outDir = fileURLToPath(new URL('../../public/audio/', import.meta.url))

// A note: start (s), frequency (Hz), peak level, decay time constant (s), partials as
// [frequency ratio, relative level], stereo pan (-1 left .. 1 right).
const note = (start, freq, level, decay, partials = [[1, 1], [2, 0.25], [3, 0.08]], pan = 0) => ({
  start, freq, level, decay, partials, pan,
})

// Per sound: file, sample rate, duration in seconds, notes, optional pitch glide per note.
const sounds = [
  { file: 'msg_sound_1.wav', rate: 22050, seconds: 1.02,
    notes: [note(0, 1046.5, 0.5, 0.18, undefined, -0.2), note(0.12, 1318.5, 0.5, 0.3, undefined, 0.2)] },
  { file: 'msg_sound_2.mp3', rate: 44100, seconds: 0.9,
    // wooden mallet: strong fundamental, a fourth harmonic, fast decay
    notes: [note(0, 784, 0.55, 0.09, [[1, 1], [4, 0.3]], -0.3), note(0.1, 988, 0.55, 0.09, [[1, 1], [4, 0.3]]),
      note(0.2, 1175, 0.6, 0.2, [[1, 1], [4, 0.3]], 0.3)] },
  { file: 'msg_sound_3.mp3', rate: 44100, seconds: 0.6,
    // a bubble: a sine whose pitch rises quickly
    notes: [note(0, 520, 0.6, 0.1, [[1, 1]])], glide: 2.2 },
  { file: 'msg_sound_4.wav', rate: 48000, seconds: 1.152,
    // small bell: inharmonic partials
    notes: [note(0, 1568, 0.45, 0.35, [[1, 1], [2.76, 0.4], [5.4, 0.2], [8.93, 0.08]])] },
  { file: 'msg_sound_5.wav', rate: 44100, seconds: 0.964,
    notes: [note(0, 659.3, 0.4, 0.12, undefined, -0.25), note(0.09, 830.6, 0.4, 0.12), note(0.18, 987.8, 0.45, 0.28, undefined, 0.25)] },
  { file: 'msg_sound_6.wav', rate: 22050, seconds: 0.794,
    notes: [note(0, 1396.9, 0.45, 0.08), note(0.16, 1396.9, 0.5, 0.2)] },
  { file: 'msg_sound_7.wav', rate: 11025, seconds: 1.587,
    // soft low chord that swells in
    notes: [note(0, 392, 0.3, 0.6, [[1, 1], [2, 0.15]], -0.3), note(0.05, 493.9, 0.3, 0.6, [[1, 1], [2, 0.15]], 0.3),
      note(0.1, 587.3, 0.3, 0.6, [[1, 1], [2, 0.15]])], attack: 0.12 },
  { file: 'msg_sound_8.wav', rate: 11025, seconds: 0.454,
    notes: [note(0, 880, 0.55, 0.07, [[1, 1], [2, 0.2]]), note(0.07, 1174.7, 0.5, 0.1, [[1, 1], [2, 0.2]])] },
]

function synthesise({ rate, seconds, notes, glide = 1, attack = 0.004 }) {
  const frames = Math.round(rate * seconds)
  const left = new Float64Array(frames)
  const right = new Float64Array(frames)
  for (const n of notes) {
    const first = Math.round(n.start * rate)
    const phases = n.partials.map(() => 0)
    for (let i = first; i < frames; i++) {
      const t = (i - first) / rate
      const env = Math.min(1, t / attack) * Math.exp(-t / n.decay)
      if (env < 1e-5 && t > attack) break
      const bend = glide === 1 ? 1 : 1 + (glide - 1) * (1 - Math.exp(-t / 0.05))
      let v = 0
      n.partials.forEach(([ratio, level], k) => {
        const f = n.freq * ratio * bend
        if (f >= rate / 2) return // above Nyquist it would only alias
        phases[k] += (2 * Math.PI * f) / rate
        v += level * Math.sin(phases[k])
      })
      v *= n.level * env
      left[i] += v * Math.min(1, 1 - n.pan)
      right[i] += v * Math.min(1, 1 + n.pan)
    }
  }
  // Short fade at the end so that no sound stops on a click.
  const fade = Math.round(rate * 0.02)
  for (let i = 0; i < fade; i++) {
    const g = i / fade
    left[frames - 1 - i] *= g
    right[frames - 1 - i] *= g
  }
  return { frames, left, right }
}

function wav(rate, { frames, left, right }) {
  const data = frames * 4
  const buf = Buffer.alloc(44 + data)
  buf.write('RIFF', 0, 'ascii')
  buf.writeUInt32LE(36 + data, 4)
  buf.write('WAVEfmt ', 8, 'ascii')
  buf.writeUInt32LE(16, 16)
  buf.writeUInt16LE(1, 20) // PCM
  buf.writeUInt16LE(2, 22) // stereo
  buf.writeUInt32LE(rate, 24)
  buf.writeUInt32LE(rate * 4, 28)
  buf.writeUInt16LE(4, 32)
  buf.writeUInt16LE(16, 34)
  buf.write('data', 36, 'ascii')
  buf.writeUInt32LE(data, 40)
  const clamp = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767)))
  for (let i = 0; i < frames; i++) {
    buf.writeInt16LE(clamp(left[i]), 44 + i * 4)
    buf.writeInt16LE(clamp(right[i]), 46 + i * 4)
  }
  return buf
}

mkdirSync(outDir, { recursive: true })
const scratch = mkdtempSync(join(tmpdir(), 'quillo-sounds-'))
try {
  for (const sound of sounds) {
    const bytes = wav(sound.rate, synthesise(sound))
    if (sound.file.endsWith('.wav')) {
      writeFileSync(join(outDir, sound.file), bytes)
    } else {
      const source = join(scratch, 'source.wav')
      writeFileSync(source, bytes)
      execFileSync('lame', ['--quiet', '--noreplaygain', '-m', 'j', '-b', '96', '--resample', '44.1', source,
        join(outDir, sound.file)])
    }
    console.log(sound.file)
  }
} finally {
  rmSync(scratch, { recursive: true, force: true })
}
