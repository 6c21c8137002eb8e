// @vitest-environment node
// Choosing another section of the workspace reads both notice unread numbers again.
import { expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { shownWorkspaceSection } from '../../workspace/index.js'
import { communityNoticeStore } from '../communityNoticeStore.js'
import { install } from '../index.js'
import { platformNoticeStore } from '../platformNoticeStore.js'

it("refreshes the notices' unread numbers when the section changes, not when the workspace first shows", async () => {
  const platform = vi.spyOn(platformNoticeStore, 'refreshNoticeUnread').mockResolvedValue()
  const community = vi.spyOn(communityNoticeStore, 'refreshCommunityUnread').mockResolvedValue()
  install()
  shownWorkspaceSection.value = 'masters'
  await nextTick()
  expect(platform).not.toHaveBeenCalled()
  shownWorkspaceSection.value = 'chats'
  await nextTick()
  shownWorkspaceSection.value = 'community'
  await nextTick()
  expect([platform.mock.calls.length, community.mock.calls.length]).toEqual([2, 2])
})
