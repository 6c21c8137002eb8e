// The stand-in's API reference, written from the route table the server is built from:
// `node standin/apiReference.mjs` rewrites docs/standin-api.md, and a test fails while the
// file differs from what the routes say.
import { generateKeyPairSync } from 'node:crypto'
import { writeFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { createStandin } from './server.mjs'

export const REFERENCE_PATH = fileURLToPath(new URL('../docs/standin-api.md', import.meta.url))

// "name*" for a required member; a shared atom by its name; nested shapes by their type.
function members(schema) {
  if (!schema) return ''
  if (schema.$ref) return schema.$ref.replace(/#$/, '')
  if (schema.type !== 'object' || !schema.properties) return [schema.type ?? 'any'].flat().join('/')
  const required = new Set(schema.required ?? [])
  const names = Object.keys(schema.properties).map((name) => `${name}${required.has(name) ? '*' : ''}`)
  return names.length ? names.join(', ') : '—'
}

function row({ method, url, signedIn, encrypted, schema }) {
  const request = [
    ['path', schema.params],
    ['query', schema.querystring],
    ['body', schema.body],
  ]
    .filter(([, part]) => part)
    .map(([label, part]) => `${label}: ${members(part)}`)
    .join('; ')
  const access = [signedIn ? 'signed in' : '', encrypted ? 'encrypted body' : ''].filter(Boolean).join(', ')
  return `| ${method} | \`${url}\` | ${access} | ${request.replace(/\|/g, '\\|')} |`
}

export async function apiReference() {
  const { privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
  const standin = createStandin({ privateKeyPem: privateKey.export({ type: 'pkcs8', format: 'pem' }), demoPassword: 'reference-only', admin: true })
  await standin.app.ready()
  const routes = standin.routeTable.filter((route) => route.method !== 'OPTIONS')
  await standin.close()
  // Client routes by the area their name starts with; the admin API by its path.
  const groups = new Map()
  for (const route of routes) {
    const group = route.url.startsWith('/__admin') ? 'admin API (loopback only)' : route.name ? route.name.split('.')[0] : 'unnamed'
    if (!groups.has(group)) groups.set(group, [])
    groups.get(group).push(route)
  }
  const lines = [
    '# Stand-in API reference',
    '',
    'Written by `node standin/apiReference.mjs` from the routes the stand-in registers; do not edit by hand.',
    'A member marked * is required; `id`, `idParams`, `publicUserId` and `requestId` are the shared schema',
    'atoms of standin/schema.mjs. Every answer is the envelope {code, msg, data}.',
    '',
  ]
  for (const [group, rows] of [...groups].sort(([a], [b]) => a.localeCompare(b))) {
    lines.push(`## ${group}`, '', '| method | path | access | request |', '|---|---|---|---|')
    for (const route of rows) lines.push(row(route))
    lines.push('')
  }
  return lines.join('\n')
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  writeFileSync(REFERENCE_PATH, await apiReference())
  console.log(`wrote ${REFERENCE_PATH}`)
}
