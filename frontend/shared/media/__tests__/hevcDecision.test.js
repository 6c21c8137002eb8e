// @vitest-environment node
import { readFileSync } from 'node:fs'
import { join as joinPath } from 'node:path'
import { describe, expect, it, vi } from 'vitest'
import { codecInMoov, createHevcDecision, detectVideoCodec, engineDecodesHevc, fetchRangeReader } from '../hevcDecision.js'

// The stand-in's clips (Vitest runs in frontend/).
const media = (name) => new Uint8Array(readFileSync(joinPath(process.cwd(), '..', 'standin', 'data', 'media', name)))

// Ranged reads of `bytes`, counted.
function reader(bytes) {
  const reads = []
  const read = async (start, end) => {
    reads.push([start, end])
    if (start >= bytes.length) throw new Error('416')
    return bytes.slice(start, Math.min(end + 1, bytes.length))
  }
  return { read, reads }
}

const box = (type, body = new Uint8Array(0)) => {
  const bytes = new Uint8Array(8 + body.length)
  new DataView(bytes.buffer).setUint32(0, bytes.length)
  bytes.set(
    [...type].map((c) => c.charCodeAt(0)),
    4,
  )
  bytes.set(body, 8)
  return bytes
}
const join = (...parts) => {
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0))
  let at = 0
  for (const part of parts) bytes.set(part, (at += part.length) - part.length)
  return bytes
}
const stsd = (codec) => join(box('stsd', join(new Uint8Array(8), box(codec))))

describe('the codec of a video file', () => {
  it.each([
    ['the HEVC clip', media('clip-hevc.mp4'), 'hevc'],
    ['the H.264 clip', media('clip-avc.mp4'), 'avc'],
    ['a moov past a large mdat', join(box('ftyp', new Uint8Array(8)), box('mdat', new Uint8Array(9000)), box('moov', stsd('hev1'))), 'hevc'],
    ['a moov naming AV1', join(box('ftyp', new Uint8Array(8)), box('moov', stsd('av01'))), 'other'],
    ['a moov naming nothing', join(box('ftyp', new Uint8Array(8)), box('moov', new Uint8Array(64))), 'other'],
    ['no MP4 at all', new TextEncoder().encode('<!doctype html><html>'.repeat(10)), 'unknown'],
    ['a box of size below 8', join(box('ftyp', new Uint8Array(8)), new Uint8Array([0, 0, 0, 4, 0x6d, 0x6f, 0x6f, 0x76])), 'unknown'],
  ])('%s reads as %s', async (_, bytes, codec) => {
    expect(await detectVideoCodec(reader(bytes).read)).toBe(codec)
  })

  it('grows each further read of the moov box four times', async () => {
    const padding = new Uint8Array(30000)
    const bytes = join(box('ftyp', new Uint8Array(8)), box('moov', join(padding, stsd('hvc1'))))
    const { read, reads } = reader(bytes)
    expect(await detectVideoCodec(read)).toBe('hevc')
    expect(reads.slice(1, 3).map(([start, end]) => end - start + 1)).toEqual([4096, 16384])
  })

  it('finds a codec split across two reads', () => {
    expect(codecInMoov(stsd('avc3'))).toBe('avc')
    expect(codecInMoov(stsd('avc3').subarray(0, 20))).toBeNull()
  })

  it('treats a later range answered whole as a failure', async () => {
    const bytes = media('clip-hevc.mp4')
    const fetchImpl = vi.fn(async () => new Response(bytes, { status: 200 }))
    const read = fetchRangeReader('http://127.0.0.1/x.mp4', fetchImpl)
    expect((await read(0, 3, true)).length).toBe(4)
    await expect(read(4, 7)).rejects.toThrow(/answered 200/)
    expect(fetchImpl.mock.calls[0][1]).toEqual({ headers: { Range: 'bytes=0-3' }, credentials: 'omit' })
  })
})

describe('the playback decision', () => {
  // A decision over the committed clip of `codec` whose time limit never passes, unless the
  // reads are `late`: then the limit passes at once and the reads never answer.
  const never = () => new Promise(() => {})
  const decisionFor = (codec, { native = false, late = false } = {}) =>
    createHevcDecision({
      nativeHevc: () => native,
      wait: () => (late ? Promise.resolve() : never()),
      readerOf: () => async (start, end) => {
        if (late) await never()
        return media(codec === 'hevc' ? 'clip-hevc.mp4' : 'clip-avc.mp4').slice(start, end + 1)
      },
    })

  it.each([
    ['HEVC without engine support', 'hevc', {}, 'software'],
    ['H.264 without engine support', 'avc', {}, 'native'],
    ['HEVC with engine support', 'hevc', { native: true }, 'native'],
    ['HEVC found past the limit', 'hevc', { late: true }, 'native'],
  ])('%s plays %s', async (_, codec, options, expected) => {
    expect(await decisionFor(codec, options).decideVideoPlayback('http://127.0.0.1/v.mp4', 1500)).toBe(expected)
  })

  it('asks the engine once and detects each address once', async () => {
    const readerOf = vi.fn(() => async (start, end) => media('clip-hevc.mp4').slice(start, end + 1))
    const nativeHevc = vi.fn(() => false)
    const decision = createHevcDecision({ nativeHevc, readerOf })
    await Promise.all([decision.decideVideoPlayback('blob:a'), decision.decideVideoPlayback('blob:a'), decision.decideVideoPlayback('data:video/mp4,x')])
    expect([nativeHevc.mock.calls.length, readerOf.mock.calls.length]).toEqual([1, 1])
    expect(await decision.detectCodec('file:///x.mp4')).toBe('unknown')
  })

  it.each([
    ['a video element saying probably', { canPlayType: () => 'probably' }, null, true],
    ['a video element saying maybe', { canPlayType: () => 'maybe' }, null, false],
    ['media sources accepting it', { canPlayType: () => '' }, { isTypeSupported: (type) => type.includes('hev1') }, true],
  ])('engine support from %s', (_, video, mediaSource, expected) => {
    expect(engineDecodesHevc({ createVideo: () => video, mediaSource })).toBe(expected)
  })
})
