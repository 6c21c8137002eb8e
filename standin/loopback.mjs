// Whether a connection stays on this machine, decided from its socket's addresses alone:
// headers such as X-Forwarded-For are the caller's word, not the network's.
import { isIPv4, isIPv6 } from 'node:net'
import { httpRefusal } from './envelope.mjs'

// The eight 16-bit groups of an IPv6 address (a dotted IPv4 tail becomes the last two).
function ipv6Groups(address) {
  let text = address
  const tail = /:(\d+\.\d+\.\d+\.\d+)$/.exec(text)
  if (tail) {
    const [a, b, c, d] = tail[1].split('.').map(Number)
    text = `${text.slice(0, tail.index)}:${((a << 8) | b).toString(16)}:${((c << 8) | d).toString(16)}`
  }
  const [head, rest] = text.split('::')
  const parse = (part) => (part ? part.split(':').map((group) => parseInt(group, 16)) : [])
  const front = parse(head)
  const back = parse(rest)
  return rest === undefined ? front : [...front, ...Array(8 - front.length - back.length).fill(0), ...back]
}

// 127.0.0.0/8, ::1, and 127.0.0.0/8 mapped into IPv6 (::ffff:127.x.y.z), as Node reports
// IPv4 peers of a dual-stack socket.
export function isLoopbackAddress(address) {
  const text = String(address ?? '').toLowerCase()
  if (isIPv4(text)) return text.startsWith('127.')
  if (!isIPv6(text) || text.includes('%')) return false
  const groups = ipv6Groups(text)
  const zeros = (count) => groups.slice(0, count).every((group) => group === 0)
  if (zeros(7) && groups[7] === 1) return true
  return zeros(5) && groups[5] === 0xffff && groups[6] >> 8 === 127
}

export const isLoopbackSocket = (socket) => isLoopbackAddress(socket?.localAddress) && isLoopbackAddress(socket?.remoteAddress)

// The onRequest hook of every admin route: a caller off loopback gets 403.
export async function loopbackOnly(request) {
  if (!isLoopbackSocket(request.socket)) throw httpRefusal(403, '仅限本机访问')
}
