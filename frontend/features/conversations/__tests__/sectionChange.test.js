// Choosing another section of the workspace reads the business notices' unread again.
import { expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { shownWorkspaceSection } from '../../workspace/index.js'
import { install } from '../index.js'
import { listRelations } from '../stores/listRelations.js'

it("refreshes the business notices' unread when the section changes, not when the workspace first shows", async () => {
  const refresh = vi.spyOn(listRelations, 'refreshPlatformNotices').mockResolvedValue()
  install()
  shownWorkspaceSection.value = 'masters'
  await nextTick()
  expect(refresh).not.toHaveBeenCalled()
  shownWorkspaceSection.value = 'chats'
  await nextTick()
  shownWorkspaceSection.value = 'community'
  await nextTick()
  expect(refresh).toHaveBeenCalledTimes(2)
})
