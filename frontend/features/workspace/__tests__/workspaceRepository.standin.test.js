// @vitest-environment node
// The workspace's calls against the in-process stand-in: the seeded roles, a grant
// through the admin API, and the announcement popup.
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
  it('reads each seeded role, and a grant made meanwhile', async () => {
    const table = [
      ['demo', { staff: false, roles: [], capabilities: [] }, false],
      ['staff', { staff: true, roles: ['ORDER_SERVICE'], capabilities: ['ORDER_VIEW', 'ORDER_HANDLE', 'ORDER_QUOTE'] }, false],
      ['hr', { staff: true, roles: ['HR_SERVICE'], capabilities: ['HR_VIEW', 'HR_CONTRACT'] }, false],
      ['provider', { staff: false, roles: [], capabilities: [] }, true],
    ]
    for (const [username, capabilities, provider] of table) {
      const repository = await signedIn(username)
      expect([await repository.staffCapabilities(), await repository.providerIdentity()], username).toEqual([capabilities, provider])
    }
    const demo = await signedIn('demo')
    await env.admin.workspace.setRole('demo', 'HR_SERVICE', true)
    expect((await demo.staffCapabilities()).roles).toEqual(['HR_SERVICE'])
  })

  it('reads the popup, none as null, and a failure with the server text', async () => {
    const repository = await signedIn('demo')
    expect(await repository.announcementPopup()).toBeNull()
    await env.admin.workspace.setAnnouncementPopup({ id: '12', title: '升级公告', contentHtml: '<p>新版本上线</p>' })
    expect(await repository.announcementPopup()).toEqual({ id: '12', title: '升级公告', contentHtml: '<p>新版本上线</p>' })
    await env.admin.setFault('workspace.staffCapabilities', { status: 500 })
    await expect(repository.staffCapabilities()).rejects.toMatchObject({ message: '服务繁忙，请稍后再试' })
    await env.admin.setFault('workspace.providerIdentity', { code: 500, msg: '身份服务维护中' })
    await expect(repository.providerIdentity()).rejects.toMatchObject({ message: '身份服务维护中' })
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
