// The section mounted on the server's list: a web page's frame (sandbox without top
// navigation, no referrer, only its host's granted features), the built-ins, the visit
// records, and open requests, which show only listed entries.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { authorizationStore } from '../../settings/index.js'
import MiniProgramPane from '../components/MiniProgramPane.vue'
import { shownPrograms } from '../miniProgramRecords.js'
import { miniProgramList } from '../stores/miniProgramList.js'

const server = vi.hoisted(() => ({ list: [] }))
vi.mock('../miniProgramRepository.js', () => ({ miniProgramRepository: { list: async () => server.list } }))

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve))
  await nextTick()
}

beforeEach(() => {
  for (const key of storage.keys()) storage.remove(key)
  storage.set('active_user_id', 'u7')
  storage.set('im_user_id', 'im7')
  miniProgramList.reset()
  toast.state.items.splice(0)
  server.list = shownPrograms([
    { id: 1, title: '赛程', entryType: 'web', url: 'https://mini.example/cal', description: '本周比赛', sort: 1 },
    { id: 2, title: '天气', entryType: 'app', appId: 'weather', sort: 2 },
    { id: 3, title: '收藏', entryType: 'app', appId: 'favorites', sort: 3 },
    { id: 4, title: '签到', entryType: 'app', appId: 'checkin', sort: 4 },
  ])
})
afterEach(() => unmountAll())

describe('MiniProgramPane', () => {
  it('embeds a web page sandboxed, without referrer, with only its host’s granted features', async () => {
    authorizationStore.set('miniProgram', 'mini.example', 'camera', 'allow')
    authorizationStore.set('miniProgram', 'mini.example', 'microphone', 'deny')
    authorizationStore.set('miniProgram', 'other.example', 'location', 'allow')
    mount(MiniProgramPane)
    await settle()
    expect($('mini-program-count').textContent).toBe('共 4 个')
    const frame = $('mini-program-frame')
    expect(frame.getAttribute('src')).toBe('https://mini.example/cal')
    expect(frame.getAttribute('sandbox').split(' ').sort()).toEqual(['allow-forms', 'allow-same-origin', 'allow-scripts'])
    expect(frame.getAttribute('referrerpolicy')).toBe('no-referrer')
    expect(frame.getAttribute('allow')).toBe('camera')
    expect(authorizationStore.listMiniPrograms()).toEqual([expect.objectContaining({ host: 'mini.example', title: '赛程', description: '本周比赛' })])

    authorizationStore.set('miniProgram', 'mini.example', 'location', 'allow')
    await nextTick()
    expect(frame.getAttribute('allow')).toBe('camera; geolocation')
  })

  it('maps the built-ins and opens the favorites section', async () => {
    const { events } = mount(MiniProgramPane)
    await settle()
    $('mini-program-item-2').click()
    await nextTick()
    expect($('mini-program-frame')).toBeNull()
    expect($('weather-panel')).not.toBeNull()
    $('mini-program-item-3').click()
    await nextTick()
    expect($('mini-program-builtin').textContent).toContain('已映射到现有功能页')
    $('mini-program-open').click()
    $('mini-program-item-4').click()
    await nextTick()
    expect($('mini-program-builtin').textContent).toContain('暂未接入')
    $('mini-program-open').click()
    expect(events).toEqual([['open-tab', 'favorites']])
    expect(toast.state.items.map((item) => item.message)).toEqual(['该内置小程序暂未支持'])
    expect(
      authorizationStore
        .listMiniPrograms()
        .map((record) => record.host)
        .sort(),
    ).toEqual(['mini.example', 'miniapp.favorites', 'miniapp.weather'])
  })

  it('selects a requested listed entry and refuses one the server does not list', async () => {
    const { state } = mount(MiniProgramPane, { request: { item: server.list[3], token: 1 } })
    await settle()
    expect($('mini-program-title').textContent).toBe('签到')
    state.request = null
    await settle()
    state.request = { item: server.list[1], token: 3 }
    await settle()
    expect($('mini-program-title').textContent).toBe('天气')
    state.request = { item: { title: '赛程', entryType: 'web', url: 'https://evil.example/cal' }, token: 4 }
    await settle()
    expect($('mini-program-title').textContent).toBe('天气')
    expect(toast.state.items.map((item) => item.message)).toEqual(['该小程序已下架'])
  })

  it('shows the empty and failed states', async () => {
    server.list = []
    mount(MiniProgramPane)
    await settle()
    expect($('mini-program-empty').textContent).toContain('暂无可用小程序')
    unmountAll()
    miniProgramList.reset()
    server.list = Promise.reject(new Error('服务维护中'))
    server.list.catch(() => {})
    mount(MiniProgramPane)
    await settle()
    expect($('mini-program-error').textContent).toContain('服务维护中')
  })
})
