// The small stores the settings pane edits: message grouping, the translation language
// and the website / mini-program authorisations.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { storage } from '../../../app/storage.js'
import { authorizationStoreVersion, createAuthorizationStore, normalizeAuthorizationHost } from '../stores/authorizationStore.js'
import {
  messageGrouping,
  moveMessageGroup,
  parseMessageGrouping,
  reloadMessageGrouping,
  setMessageGroupVisible,
  subscribeMessageGrouping,
} from '../stores/messageGrouping.js'
import { effectiveTranslationLanguage, normalizeTranslationLanguage, readTranslationLanguage, writeTranslationLanguage } from '../stores/translationLanguage.js'

beforeEach(() => {
  for (const key of storage.keys()) storage.remove(key)
  storage.set('active_user_id', 'u7')
})

describe('message grouping', () => {
  it.each([
    [null, ['all', 'pinned', 'group', 'care']],
    ['{bad', ['all', 'pinned', 'group', 'care']],
    ['{"a":1}', ['all', 'pinned', 'group', 'care']],
    ['["all","specialCare","pinned"]', ['all', 'care', 'pinned']],
    ['["group","care","group","unknown","all"]', ['all', 'group']],
    ['[]', ['all']],
  ])('stored %s reads %j', (raw, keys) => expect(parseMessageGrouping(raw)).toEqual(keys))

  it('hides and shows a group at the end, never moving "all", and stores per user', () => {
    const seen = []
    window.addEventListener('zq:message-grouping-updated', (event) => seen.push(event.detail))
    reloadMessageGrouping()
    setMessageGroupVisible('group', false)
    setMessageGroupVisible('group', true)
    expect(messageGrouping.value).toEqual(['all', 'pinned', 'care', 'group'])
    expect(storage.get('message_filter_order_v1_u7')).toBe('["all","pinned","specialCare","group"]')
    setMessageGroupVisible('all', false)
    moveMessageGroup('pinned', -1)
    moveMessageGroup('group', 1)
    expect(seen).toHaveLength(2)
    moveMessageGroup('group', -1)
    moveMessageGroup('all', 1)
    expect(messageGrouping.value).toEqual(['all', 'pinned', 'group', 'care'])
    setMessageGroupVisible('care', false)
    moveMessageGroup('care', -1)
    expect(messageGrouping.value).toEqual(['all', 'pinned', 'group'])
  })

  it('stores nothing without an active user, and follows another window', () => {
    storage.remove('active_user_id')
    const stop = subscribeMessageGrouping()
    setMessageGroupVisible('pinned', false)
    expect(storage.keys()).toEqual([])
    storage.set('active_user_id', 'u7')
    storage.set('message_filter_order_v1_u7', '["specialCare"]')
    window.dispatchEvent(new Event('zq:message-grouping-updated'))
    expect(messageGrouping.value).toEqual(['all', 'care'])
    stop()
  })
})

describe('translation language', () => {
  it.each([
    [' EN ', 'en'],
    ['xx', 'auto'],
    [null, 'auto'],
    ['Ms', 'ms'],
  ])('%j normalises to %s', (value, expected) => expect(normalizeTranslationLanguage(value)).toBe(expected))

  it.each([
    ['auto', 'pt-BR', 'pt'],
    ['auto', 'sv-SE', 'zh'],
    ['auto', '', 'zh'],
    ['auto', 'ja_JP', 'ja'],
    ['de', 'pt-BR', 'de'],
  ])('%s with the browser in %s translates to %s', (stored, browser, expected) => expect(effectiveTranslationLanguage(stored, browser)).toBe(expected))

  it('writes the normalised value', () => {
    expect(writeTranslationLanguage('KO')).toBe('ko')
    expect(readTranslationLanguage()).toBe('ko')
    storage.set('message_translation_language', 'klingon')
    expect(readTranslationLanguage()).toBe('auto')
  })
})

describe('authorisation stores', () => {
  const store = createAuthorizationStore({ now: vi.fn(() => 1000) })

  it.each([
    [' WWW.Example.COM:8443 ', 'example.com'],
    ['www.a.b', 'a.b'],
    ['sub.www.a.b', 'sub.www.a.b'],
    ['', ''],
  ])('host %j normalises to %j', (host, expected) => expect(normalizeAuthorizationHost(host)).toBe(expected))

  it('merges rules per host, deletes a record with its last rule, and raises the version', () => {
    const version = authorizationStoreVersion.value
    store.set('web', 'WWW.Example.com:443', 'camera', 'allow')
    store.set('web', 'example.com', 'location', 'deny')
    expect(JSON.parse(storage.get('web_authorizations_u7'))).toEqual({
      'example.com': { host: 'example.com', rules: { camera: 'allow', location: 'deny' }, updatedAtMs: 1000 },
    })
    expect(store.framePermissions('web', 'example.com')).toBe('camera')
    store.clearRule('web', 'example.com', 'camera')
    store.clearRule('web', 'example.com', 'location')
    expect(store.list('web')).toEqual([])
    expect(authorizationStoreVersion.value).toBe(version + 4)
  })

  it('refuses bad input and keeps what was stored', () => {
    store.set('web', 'a.com', 'camera', 'allow')
    expect(() => store.set('web', 'a.com', 'bluetooth', 'allow')).toThrow('未知的权限类型')
    expect(() => store.set('web', 'a.com', 'camera', 'maybe')).toThrow('未知的授权结果')
    expect(() => store.set('web', '  ', 'camera', 'allow')).toThrow('缺少授权域名')
    expect(() => store.list('desktop')).toThrow('未知的授权范围')
    expect(store.get('web', 'a.com').rules).toEqual({ camera: 'allow' })
  })

  it('reads only valid records, newest first, and nothing without an active user', () => {
    storage.set(
      'mini_authorizations_u7',
      JSON.stringify({
        x: { host: 'old.app', rules: { camera: 'deny', album: 'ask', gps: 'allow' }, updatedAtMs: 'yesterday' },
        y: { host: 'new.app', rules: { microphone: 'allow', location: 'allow' }, updatedAtMs: 5 },
        z: { rules: { camera: 'allow' }, updatedAtMs: 9 },
        w: 'broken',
      }),
    )
    expect(store.list('miniProgram')).toEqual([
      { host: 'new.app', rules: { microphone: 'allow', location: 'allow' }, updatedAtMs: 5 },
      { host: 'old.app', rules: { camera: 'deny' }, updatedAtMs: 0 },
    ])
    expect(store.framePermissions('miniProgram', 'new.app')).toBe('microphone; geolocation')
    storage.remove('active_user_id')
    expect(store.list('miniProgram')).toEqual([])
    expect(store.set('web', 'a.com', 'camera', 'allow')).toBe(false)
    expect(storage.keys()).toEqual(['mini_authorizations_u7'])
  })

  it('records mini-program visits, replacing one host, and deletes them', () => {
    store.recordMiniProgramVisit({ host: 'Game.App', title: ' 小游戏 ', icon: 'i.png' })
    store.recordMiniProgramVisit({ host: 'game.app', title: '小游戏 2', description: '简介' })
    expect(store.listMiniPrograms()).toEqual([{ host: 'game.app', title: '小游戏 2', icon: '', description: '简介', updatedAtMs: 1000 }])
    store.deleteMiniProgram('GAME.app')
    expect(store.listMiniPrograms()).toEqual([])
  })
})
