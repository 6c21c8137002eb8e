// Media for the chat's message bubbles and viewers: the committed clips and pictures of
// data/media (with byte ranges, as the players and the codec check read them), and a few
// web pages with Open Graph tags for link cards. No token: players and the shell's link
// preview fetch them as a browser would.
import { route } from '../../route.mjs'
import { sendByteRange } from '../files/transfer.mjs'
import { readFileSync } from 'node:fs'
import { noQuery } from '../../schema.mjs'

const MEDIA_TYPES = {
  'clip-hevc.mp4': 'video/mp4',
  'clip-avc.mp4': 'video/mp4',
  'clip-portrait-avc.mp4': 'video/mp4',
  'clip-portrait-hevc.mp4': 'video/mp4',
  'clip-portrait-poster.jpg': 'image/jpeg',
  'clip-broken.mp4': 'video/mp4',
  'clip-poster.jpg': 'image/jpeg',
  'photo-480x300.jpg': 'image/jpeg',
  'voice-3s.m4a': 'audio/mp4',
}
const media = new Map(
  Object.entries(MEDIA_TYPES).map(([name, type]) => [name, { type, data: readFileSync(new URL(`../../data/media/${name}`, import.meta.url)) }]),
)

const LINK_PAGES = {
  'weekend-cup': { title: '周末开黑杯 · 报名开启', description: '五人组队，周六晚八点开赛，冠军队伍赢取限定皮肤与金豆奖励。', image: 'photo-480x300.jpg' },
  'coach-guide': { title: '新手陪练指南', description: '从选英雄到团战站位，十分钟读懂陪练服务怎么用。', image: 'clip-poster.jpg' },
}

const escapeHtml = (value) => String(value).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)

const nameParams = (names) => ({
  type: 'object',
  required: ['name'],
  properties: { name: { type: 'string', enum: names } },
  additionalProperties: false,
})

export default async function chatMediaRoutes(app, { origin }) {
  app.get('/media/:name', route('media.file', { params: nameParams([...media.keys()]) }, { signedIn: false }), async (request, reply) => {
    const file = media.get(request.params.name)
    reply.headers({ 'Content-Type': file.type, 'Accept-Ranges': 'bytes', 'Cache-Control': 'public, max-age=3600', 'X-Content-Type-Options': 'nosniff' })
    return sendByteRange(request, reply, file.data)
  })

  app.get(
    '/link-pages/:name',
    route('media.linkPage', { params: nameParams(Object.keys(LINK_PAGES)), querystring: noQuery }, { signedIn: false }),
    async (request, reply) => {
      const page = LINK_PAGES[request.params.name]
      const image = `${origin()}/media/${page.image}`
      const html = `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8">
<title>${escapeHtml(page.title)}</title>
<meta property="og:title" content="${escapeHtml(page.title)}">
<meta property="og:description" content="${escapeHtml(page.description)}">
<meta property="og:image" content="${escapeHtml(image)}">
<link rel="icon" href="${escapeHtml(image)}">
</head><body><h1>${escapeHtml(page.title)}</h1><p>${escapeHtml(page.description)}</p></body></html>`
      return reply.type('text/html; charset=utf-8').send(html)
    },
  )
}
