/*
 * The framework plugins as the page calls them. Every call goes through the
 * permission tables of the shell; bytes travel as base64 text.
 */
import { invoke } from './index.js'

// ---- app ----

export const getVersion = () => invoke('plugin:app|version')
export const getName = () => invoke('plugin:app|name')
export const getIdentifier = () => invoke('plugin:app|identifier')

// ---- process ----

export const exit = (code = 0) => invoke('plugin:process|exit', { code })
// The shell ends and starts again; the call does not come back.
export const relaunch = () => invoke('plugin:process|restart')

// ---- opener ----

export const openUrl = (url) => invoke('plugin:opener|open_url', { url })
export const revealItemInDir = (path) => invoke('plugin:opener|reveal_item_in_dir', { path })

// ---- dialog ----

function messageArgs(message, options) {
  const o = typeof options === 'string' ? { title: options } : (options ?? {})
  return { message, title: o.title ?? null, kind: o.kind ?? null, okLabel: o.okLabel ?? null, cancelLabel: o.cancelLabel ?? null }
}

// Yes/No: resolves true for Yes.
export const ask = (message, options) => invoke('plugin:dialog|ask', messageArgs(message, options))
// OK/Cancel: resolves true for OK.
export const confirm = (message, options) => invoke('plugin:dialog|confirm', messageArgs(message, options))
export const message = (text, options) => invoke('plugin:dialog|message', messageArgs(text, options))
// {title, defaultPath, directory, multiple, filters: [{name, extensions}]}: null when
// cancelled, a path, or a list of paths with `multiple`. Picked paths become
// readable and writable through the file functions below.
export const open = (options = {}) => invoke('plugin:dialog|open', { options })
export const save = (options = {}) => invoke('plugin:dialog|save', { options })

// ---- fs ----

function toBase64(bytes) {
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return btoa(binary)
}

function fromBase64(text) {
  const binary = atob(text)
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
  return bytes
}

function asBytes(data) {
  if (data instanceof Uint8Array) return data
  if (data instanceof ArrayBuffer) return new Uint8Array(data)
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
  if (typeof data === 'string') return new TextEncoder().encode(data)
  throw new TypeError('writeFile takes bytes (Uint8Array, ArrayBuffer) or text')
}

export const readFile = async (path) => fromBase64(await invoke('plugin:fs|read_file', { path }))
export const readTextFile = (path) => invoke('plugin:fs|read_text_file', { path })
export const writeFile = async (path, data) => invoke('plugin:fs|write_file', { path, data: toBase64(asBytes(data)) })
export const exists = (path) => invoke('plugin:fs|exists', { path })
// {isFile, isDirectory, isSymlink, size, mtime, atime, readonly}; times in ms.
export const stat = (path) => invoke('plugin:fs|stat', { path })
export const lstat = (path) => invoke('plugin:fs|lstat', { path })
export const mkdir = (path, { recursive = false } = {}) => invoke('plugin:fs|mkdir', { path, options: { recursive } })
// [{name, isFile, isDirectory, isSymlink}], sorted by name.
export const readDir = (path) => invoke('plugin:fs|read_dir', { path })

// ---- path ----

export const basename = (path, ext) => invoke('plugin:path|basename', { path, ext: ext ?? null })
export const dirname = (path) => invoke('plugin:path|dirname', { path })
export const extname = (path) => invoke('plugin:path|extname', { path })
export const isAbsolute = (path) => invoke('plugin:path|is_absolute', { path })
export const join = (...paths) => invoke('plugin:path|join', { paths })
export const normalize = (path) => invoke('plugin:path|normalize', { path })
export const resolve = (...paths) => invoke('plugin:path|resolve', { paths })
// "AppCache", "AppData" or "AppLog", with an optional path below it.
export const resolveDirectory = (directory, path) => invoke('plugin:path|resolve_directory', { directory, path: path ?? null })
export const appCacheDir = () => resolveDirectory('AppCache')
export const appDataDir = () => resolveDirectory('AppData')
export const appLogDir = () => resolveDirectory('AppLog')

// ---- notification ----

export const isPermissionGranted = () => invoke('plugin:notification|is_permission_granted')
export const requestPermission = () => invoke('plugin:notification|request_permission')
// A title, or {title, body}.
export const sendNotification = (options) => invoke('plugin:notification|notify', { options: typeof options === 'string' ? { title: options } : options })
