import { describe, expect, it, vi } from 'vitest'
import { createLinkPreviews } from '../linkPreviews.js'

describe('link previews', () => {
  it('fetches each address once and keeps the local card when the fetch fails', async () => {
    const fetchMeta = vi.fn(async (url) => {
      if (url.includes('down')) throw new Error('timed out')
      return { href: url, title: '周末开黑杯', description: '', iconUrl: null }
    })
    const previews = createLinkPreviews({ fetchMeta, available: () => true })
    const [a, b] = await Promise.all([previews.cardOf('https://quillo.com/a'), previews.cardOf('https://quillo.com/a')])
    expect(a).toBe(b)
    expect(a).toMatchObject({ title: '周末开黑杯', description: 'quillo.com' })
    expect(await previews.cardOf('https://down.quillo.com/x')).toEqual(previews.localCard('https://down.quillo.com/x'))
    expect(fetchMeta).toHaveBeenCalledTimes(2)
  })
})
