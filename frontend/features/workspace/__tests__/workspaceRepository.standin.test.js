// @vitest-environment node
// The workspace's calls against the in-process stand-in: the announcement popup, the
// announcements and the banners.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createWorkspaceRepository } from '../workspaceRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createWorkspaceRepository(win.http)
}

describe('the workspace repository against the stand-in', () => {
  it('reads the popup, none as null', async () => {
    const repository = await signedIn('demo')
    expect(await repository.announcementPopup()).toBeNull()
    await env.admin.workspace.setAnnouncementPopup({ id: '12', title: '升级公告', contentHtml: '<p>新版本上线</p>' })
    expect(await repository.announcementPopup()).toEqual({ id: '12', title: '升级公告', contentHtml: '<p>新版本上线</p>' })
  })

  it('reads a published announcement and the banners; a missing one fails with the server text', async () => {
    const repository = await signedIn('demo')
    const cover = `${env.standin.origin}/cover.png`
    const banner = await env.admin.publishAnnouncement({ title: '周年庆', contentHtml: '<p>庆典</p>', coverUrl: cover })
    await env.admin.publishAnnouncement({ title: '维护通知', contentHtml: '<p>维护</p>' })
    expect(await repository.announcementBanners()).toEqual([{ id: banner.id, title: '周年庆', coverUrl: cover }])
    expect(await repository.announcementDetail(banner.id)).toEqual({ id: banner.id, title: '周年庆', publishTime: banner.publishTime, html: '<p>庆典</p>' })
    await expect(repository.announcementDetail('999')).rejects.toMatchObject({ message: '公告不存在' })
    await env.admin.setFault('announcement.banner', { status: 500 })
    await expect(repository.announcementBanners()).rejects.toMatchObject({ message: '服务繁忙，请稍后再试' })
  })
})
