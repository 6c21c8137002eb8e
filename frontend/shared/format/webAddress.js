// Only web addresses reach a src, a player or a download: never a file of this machine
// or a script.
export function webAddress(value) {
  const address = typeof value === 'string' ? value.trim() : ''
  if (!/^https?:\/\//i.test(address)) return ''
  try {
    new URL(address)
    return address
  } catch {
    return ''
  }
}

// A picture's address: a web address, or the picture inline (data:image/...).
export const imageAddress = (value) => webAddress(value) || (typeof value === 'string' && /^data:image\//i.test(value.trim()) ? value.trim() : '')

// A media address of a message: a web address, or an object URL this page made (a picture
// or video still being sent; no other page's object URL resolves here).
export const mediaAddress = (value) => webAddress(value) || (typeof value === 'string' && /^blob:/i.test(value.trim()) ? value.trim() : '')
