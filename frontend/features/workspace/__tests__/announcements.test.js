import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { announcementDocument, frameHeight, readSeen, withSeen } from '../announcements.js'
import AnnouncementPopupHost from '../components/AnnouncementPopupHost.vue'

// The animation would be fetched from the page's own origin, which a test has not.
vi.mock('../../../shared/components/LottieIcon/LottieIcon.vue', () => ({ default: { props: ['path', 'size'], render: () => null } }))

afterEach(() => {
  unmountAll()
  storage.remove('im_user_id')
  storage.remove('announcement_popup_seen_v1::u1')
})

describe('the announcement rules', () => {
  it('keeps the newest 50 seen ids, an unreadable list counting as none', () => {
    const full = Array.from({ length: 50 }, (_, i) => String(i))
    expect(withSeen(full, '7').slice(-2)).toEqual(['49', '7'])
    expect(withSeen(full, 'new')).toHaveLength(50)
    expect(withSeen(full, 'new')[0]).toBe('1')
    expect([readSeen('{"a":1}'), readSeen('broken'), readSeen('[1,"2"]')]).toEqual([[], [], ['1', '2']])
  })

  it.each([
    [0, 96],
    [200.2, 201],
    [900, 360],
  ])('sizes the frame for content of %s pixels at %s', (content, height) => {
    expect(frameHeight(content)).toBe(height)
  })

  it('builds a document that runs no script and takes only plain theme colours', () => {
    const doc = announcementDocument('<p onclick="x()">维护</p><script>alert(1)</script>', { text: 'red;}body{background:url(x)', link: '#0ea5e9' })
    expect(doc).not.toMatch(/<script|<p onclick/)
    expect(doc).toContain("default-src 'none'")
    expect(doc).toContain('color:#475569')
    expect(doc).toContain('a{color:#0ea5e9}')
  })
})

describe('the announcement popup', () => {
  const popup = { id: '7', title: '', contentHtml: '<p>今晚维护</p>' }
  const host = (repository, gate = Promise.resolve()) => mount(AnnouncementPopupHost, { gate, repository, store: storage })

  it('waits for the update gate, shows an unseen popup once per account in a frame without scripts', async () => {
    storage.set('im_user_id', 'u1')
    const repository = { announcementPopup: vi.fn(async () => popup) }
    let open
    const { root } = host(repository, new Promise((resolve) => (open = resolve)))
    await settle()
    expect(repository.announcementPopup).not.toHaveBeenCalled()
    open()
    await vi.waitFor(() => expect(root.querySelector('[data-testid="announcement-popup"]')).not.toBeNull())
    const frame = root.querySelector('iframe')
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin')
    expect(root.querySelector('.announcement .dialog-card-title').textContent).toBe('平台公告')
    expect(storage.get('announcement_popup_seen_v1::u1')).toBe('["7"]')

    root.querySelector('[data-testid="announcement-ok"]').click()
    await nextTick()
    const again = host(repository)
    await settle()
    await nextTick()
    expect(again.root.querySelector('[data-testid="announcement-popup"]')).toBeNull()
  })

  it('shows nothing when the request fails or answers none', async () => {
    storage.set('im_user_id', 'u1')
    for (const announcementPopup of [async () => Promise.reject(new Error('x')), async () => null]) {
      const { root } = host({ announcementPopup })
      await settle()
      await nextTick()
      expect(root.querySelector('[data-testid="announcement-popup"]')).toBeNull()
    }
  })
})
