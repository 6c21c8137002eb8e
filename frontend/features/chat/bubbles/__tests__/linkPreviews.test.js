// @vitest-environment node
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

  it('knows a card only once its fetch is over, the local card after a failure', async () => {
    const previews = createLinkPreviews({ fetchMeta: async () => ({ title: '周末开黑杯', description: '', iconUrl: null }), available: () => true })
    const fetching = previews.cardOf('https://quillo.com/a')
    expect(previews.known('https://quillo.com/a')).toBeNull()
    const card = await fetching
    expect(card.title).toBe('周末开黑杯')
    expect(previews.known('https://quillo.com/a')).toBe(card)

    const failing = createLinkPreviews({ fetchMeta: async () => Promise.reject(new Error('timed out')), available: () => true })
    await failing.cardOf('https://down.quillo.com/x')
    expect(failing.known('https://down.quillo.com/x')).toEqual(failing.localCard('https://down.quillo.com/x'))
  })
})
