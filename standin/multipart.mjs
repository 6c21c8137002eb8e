// A small multipart/form-data reader for the upload endpoint.

function boundaryOf(contentType) {
  const match = /boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(String(contentType ?? ''))
  return match ? match[1] ?? match[2] : null
}

function parseHeaders(block) {
  const headers = {}
  for (const line of block.split('\r\n')) {
    const colon = line.indexOf(':')
    if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim()
  }
  return headers
}

function dispositionParam(disposition, name) {
  const match = new RegExp(`(?:^|;)\\s*${name}="([^"]*)"`, 'i').exec(disposition)
  return match ? match[1] : null
}

// Gives the parts as { name, filename, contentType, data }; throws on a malformed body.
export function parseMultipart(body, contentType) {
  const boundary = boundaryOf(contentType)
  if (!boundary) throw new Error('missing multipart boundary')
  const delimiter = Buffer.from(`--${boundary}`)
  const parts = []
  let position = body.indexOf(delimiter)
  if (position !== 0) throw new Error('malformed multipart body')
  for (;;) {
    position += delimiter.length
    if (body.subarray(position, position + 2).toString() === '--') return parts
    if (body.subarray(position, position + 2).toString() !== '\r\n') throw new Error('malformed multipart body')
    const headerEnd = body.indexOf('\r\n\r\n', position + 2)
    if (headerEnd < 0) throw new Error('malformed multipart body')
    const headers = parseHeaders(body.subarray(position + 2, headerEnd).toString('utf8'))
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), headerEnd + 4)
    if (next < 0) throw new Error('malformed multipart body')
    const disposition = headers['content-disposition'] ?? ''
    parts.push({
      name: dispositionParam(disposition, 'name'),
      filename: dispositionParam(disposition, 'filename'),
      contentType: headers['content-type'] ?? 'application/octet-stream',
      data: body.subarray(headerEnd + 4, next),
    })
    position = next + 2
  }
}
