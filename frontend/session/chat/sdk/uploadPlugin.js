/*
 * The upload plug-in of the chat SDK layer, registered under "tim-upload-plugin" and
 * loaded as a chunk of its own. It posts a file to the chat service's upload route (the
 * socket's host, path /im/upload) signed in with the chat user's signature, and answers
 * {url, ossId, name, size, type}.
 */

export function uploadUrl(socketUrl) {
  const url = new URL(String(socketUrl))
  if (url.protocol !== 'ws:' && url.protocol !== 'wss:') throw new Error('not a socket address')
  url.protocol = url.protocol === 'wss:' ? 'https:' : 'http:'
  url.pathname = '/im/upload'
  url.search = ''
  url.hash = ''
  return url.href
}

export async function upload({ file, socketUrl, userID, userSig, onProgress }) {
  const form = new FormData()
  form.append('file', file, file?.name ?? 'file')
  let response
  try {
    response = await fetch(uploadUrl(socketUrl), { method: 'POST', headers: { 'x-im-user-id': userID, 'x-im-user-sig': userSig }, body: form })
  } catch {
    throw Object.assign(new Error('文件上传失败，请检查网络'), { code: 2821 })
  }
  const envelope = await response.json().catch(() => null)
  if (!response.ok || envelope?.code !== 200) throw Object.assign(new Error(envelope?.msg || '文件上传失败'), { code: envelope?.code ?? response.status })
  if (typeof onProgress === 'function') onProgress(1)
  return envelope.data
}

export default { upload }
