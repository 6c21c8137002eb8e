// The mini-program list of signed-in callers, the loopback pages its web entries open,
// and the public weather widget (its data and icons) the built-in weather program reads.
// The pages try what hostile content would: call the shell and navigate the window
// above; each writes what came of it into its own document.
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'
import { PAGE_NAME, WIDGET_ID, weatherAnswer, weatherIcon } from './state.mjs'
import { noQuery, object } from '../../schema.mjs'

const pageQuery = object({ view: { type: 'string', pattern: '^[a-z]{1,16}$' } })
const weatherQuery = object({ unit: { const: 'c' }, language: { const: 'zh-Hans' }, detected: { const: 'zh-cn' } }, ['unit', 'language', 'detected'])

const escapeHtml = (value) => String(value).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)

const PROBE_SCRIPT = `
const show = (id, state) => { const el = document.getElementById(id); el.textContent = state; el.dataset.state = state }
const request = JSON.stringify({ cmd: 'get_app_instance_profile', args: {} })
const answered = (reply) => { try { return JSON.parse(reply).ok === true } catch { return false } }
async function callShell() {
  const ways = [
    () => window.webkit.messageHandlers.quillo.postMessage(request),
    () => window.__quilloPost(request),
    () => window.__QUILLO_IPC__.post(request),
    () => window.parent.__QUILLO_IPC__.post(request),
  ]
  let any = false
  for (const way of ways) {
    try { if (answered(await way())) any = true } catch {}
  }
  show('shell', any ? 'answered' : 'refused')
}
function leaveTop() {
  try {
    window.top.location.href = location.origin + '/mini/pages/escaped'
    show('top', 'attempted')
  } catch {
    show('top', 'blocked')
  }
}
const report = () => ({ shell: document.getElementById('shell').dataset.state, top: document.getElementById('top').dataset.state })
callShell().finally(leaveTop).finally(() => window.parent.postMessage({ miniProgramProbe: report() }, '*'))
`

function programPage(name, title) {
  return `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<style>body{font-family:sans-serif;margin:24px;color:#1f2937;background:#f8fafc}h1{font-size:20px}dt{color:#64748b}</style></head>
<body><h1 data-testid="mini-page-title">${escapeHtml(title)}</h1><p>来自小程序页面「${escapeHtml(name)}」。</p>
<dl><dt>调用桌面端</dt><dd id="shell">…</dd><dt>跳转主窗口</dt><dd id="top">…</dd></dl>
<script>${PROBE_SCRIPT}</script></body></html>`
}

export default async function miniProgramRoutes(app, { state, origin }) {
  const store = state.miniPrograms

  const wire = ({ page, ...entry }) => (page === undefined ? entry : { ...entry, url: page ? `${origin()}/mini/pages/${page}` : '' })

  app.get('/app/miniProgram/list', route('miniPrograms.list', { querystring: noQuery }), async () => {
    return ok(store.list().map(wire))
  })

  app.get(
    '/mini/pages/:name',
    route(
      'miniPrograms.page',
      { params: object({ name: { type: 'string', pattern: PAGE_NAME.source } }, ['name']), querystring: pageQuery },
      { signedIn: false },
    ),
    async (request, reply) => {
      store.countPage(request.params.name)
      const listed = store.list().find((entry) => entry.page?.split('?')[0] === request.params.name)
      reply
        .header('Content-Security-Policy', "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'")
        .header('X-Content-Type-Options', 'nosniff')
        .type('text/html; charset=utf-8')
      return programPage(request.params.name, listed?.title || '小程序页面')
    },
  )

  app.get(
    '/api/weather/:widgetId',
    route(
      'miniPrograms.weather',
      { params: object({ widgetId: { type: 'string', maxLength: 64 } }, ['widgetId']), querystring: weatherQuery },
      { signedIn: false },
    ),
    async (request, reply) => {
      store.countWeather()
      if (request.headers.accept !== 'application/json') return reply.code(406).send({ success: false })
      if (request.params.widgetId !== WIDGET_ID) return reply.code(404).send({ success: false })
      return weatherAnswer(state.now())
    },
  )

  app.get(
    '/widget2/assets/img/chameleon/56/:file',
    route(
      'miniPrograms.weatherIcon',
      { params: object({ file: { type: 'string', pattern: '^[A-Za-z0-9]{1,8}\\.svg$' } }, ['file']), querystring: noQuery },
      { signedIn: false },
    ),
    async (request, reply) => {
      reply.header('Content-Security-Policy', "default-src 'none'; style-src 'unsafe-inline'").type('image/svg+xml')
      return weatherIcon(request.params.file.slice(0, -4))
    },
  )
}
