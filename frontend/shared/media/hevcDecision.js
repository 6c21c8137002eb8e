// Whether a video plays in the page's own video element or in the software HEVC player:
// the engine's own HEVC support, else the codec read from the file's first boxes.
const HEVC_TYPES = ['video/mp4; codecs="hvc1.1.6.L93.B0"', 'video/mp4; codecs="hev1.1.6.L93.B0"']
const FIRST_READ = 4096
const MOOV_LIMIT = 2 * 1024 * 1024
const MAX_BOXES = 12
const FIRST_BOX_TYPES = new Set(['ftyp', 'moov', 'wide', 'mdat', 'free'])
const CODECS = { hvc1: 'hevc', hev1: 'hevc', avc1: 'avc', avc3: 'avc', av01: 'other', vp09: 'other', mp4v: 'other' }
export const DECISION_LIMIT_MS = 1500
const CACHE_LIMIT = 300

// Whether the engine decodes HEVC itself (asked of a video element and media sources).
export function engineDecodesHevc({ createVideo = () => document.createElement('video'), mediaSource = globalThis.MediaSource } = {}) {
  try {
    const video = createVideo()
    if (HEVC_TYPES.some((type) => video.canPlayType?.(type) === 'probably')) return true
  } catch {
    // no video element: no support
  }
  try {
    return HEVC_TYPES.some((type) => mediaSource?.isTypeSupported?.(type) === true)
  } catch {
    return false
  }
}

const fourCc = (bytes, at) => (at + 4 <= bytes.length ? String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]) : '')
const uint32 = (bytes, at) => ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3]

// The codec named 16 bytes after "stsd" in a moov box's bytes: "hevc", "avc", "other",
// or null when these bytes name none.
export function codecInMoov(bytes) {
  for (let at = 0; at + 4 <= bytes.length; at++) {
    if (bytes[at] !== 0x73 || fourCc(bytes, at) !== 'stsd') continue
    const codec = CODECS[fourCc(bytes, at + 16)]
    if (codec) return codec
  }
  return null
}

/**
 * Reads the file's codec through ranged requests: "hevc", "avc", "other" or "unknown".
 * readRange(start, end) -> Uint8Array (rejects when the server does not answer the range).
 */
export async function detectVideoCodec(readRange) {
  let head
  try {
    head = await readRange(0, FIRST_READ - 1, true)
  } catch {
    return 'unknown'
  }
  if (!FIRST_BOX_TYPES.has(fourCc(head, 4))) return 'unknown'
  let offset = 0
  for (let box = 0; box < MAX_BOXES; box++) {
    let header
    try {
      header = offset + 16 <= head.length ? head.subarray(offset, offset + 16) : await readRange(offset, offset + 15)
    } catch {
      return 'unknown'
    }
    if (header.length < 8) return 'unknown'
    let size = uint32(header, 0)
    const type = fourCc(header, 4)
    let headerSize = 8
    if (size === 1) {
      if (header.length < 16) return 'unknown'
      size = uint32(header, 8) * 2 ** 32 + uint32(header, 12)
      headerSize = 16
    }
    if (size < 8) return 'unknown'
    if (type === 'moov') return searchMoov(readRange, head, offset + headerSize, Math.min(size - headerSize, MOOV_LIMIT))
    offset += size
  }
  return 'unknown'
}

async function searchMoov(readRange, head, start, length) {
  let have = head.length > start ? head.subarray(start, Math.min(head.length, start + length)) : new Uint8Array(0)
  let step = FIRST_READ
  for (;;) {
    const found = codecInMoov(have)
    if (found) return found
    if (have.length >= length) return 'other'
    const from = start + have.length
    const to = Math.min(start + length, from + step) - 1
    let more
    try {
      more = await readRange(from, to)
    } catch {
      return 'unknown'
    }
    if (!more.length) return 'unknown'
    const joined = new Uint8Array(have.length + more.length)
    joined.set(have)
    joined.set(more, have.length)
    have = joined
    step *= 4
  }
}

// Ranged reads over fetch, without credentials; only the first may be answered whole.
export function fetchRangeReader(url, fetchImpl = (...args) => globalThis.fetch(...args)) {
  return async (start, end, first = false) => {
    const response = await fetchImpl(url, { headers: { Range: `bytes=${start}-${end}` }, credentials: 'omit' })
    if (response.status !== 206 && !(first && response.ok)) throw new Error(`range ${start}-${end} answered ${response.status}`)
    const bytes = new Uint8Array(await response.arrayBuffer())
    return response.status === 206 ? bytes : bytes.subarray(start, end + 1)
  }
}

const DETECTABLE = /^(https?|blob):/i

/**
 * The window's decisions. deps: nativeHevc() (asked once), readerOf(url), setTimeout.
 */
export function createHevcDecision(deps = {}) {
  const {
    nativeHevc = () => engineDecodesHevc(),
    readerOf = (url) => fetchRangeReader(url),
    wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  } = deps
  const answers = new Map() // url -> Promise of the codec, oldest first
  let native = null

  const hasNativeHevc = () => (native ??= Boolean(nativeHevc()))

  function detectCodec(url) {
    const address = String(url ?? '')
    if (!DETECTABLE.test(address)) return Promise.resolve('unknown')
    if (answers.has(address)) return answers.get(address)
    const answer = detectVideoCodec(readerOf(address)).catch(() => 'unknown')
    answers.set(address, answer)
    if (answers.size > CACHE_LIMIT) answers.delete(answers.keys().next().value)
    return answer
  }

  // "native" or "software": the software player only for HEVC the engine cannot play,
  // known within the time limit.
  async function decideVideoPlayback(url, limitMs = DECISION_LIMIT_MS) {
    if (hasNativeHevc()) return 'native'
    const codec = await Promise.race([detectCodec(url), wait(limitMs).then(() => 'unknown')])
    return codec === 'hevc' ? 'software' : 'native'
  }

  return { hasNativeHevc, detectCodec, decideVideoPlayback }
}

export const hevcDecision = createHevcDecision()
