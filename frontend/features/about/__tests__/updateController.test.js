import { describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { UNAVAILABLE, UpdateTexts, createUpdateController, manifestUrlFrom, startDesktopUpdate } from '../updateController.js'

describe('manifestUrlFrom', () => {
  it.each([
    ['https://dl.example.com/quillo/1.2.0/quillo-setup.exe', 'https://dl.example.com/quillo/1.2.0/update.json'],
    ['  https://dl.example.com/quillo/setup.exe?sig=abc#top  ', 'https://dl.example.com/quillo/update.json'],
    ['https://dl.example.com/quillo/', 'https://dl.example.com/quillo/update.json'],
    ['https://dl.example.com', 'https://dl.example.com/update.json'],
    ['HTTPS://DL.example.com/a/b', 'https://dl.example.com/a/update.json'],
    ['http://dl.example.com/quillo/setup.exe', null],
    ['ftp://dl.example.com/setup.exe', null],
    ['/quillo/setup.exe', null],
    ['', null],
    [null, null],
  ])('%j -> %j', (input, expected) => {
    expect(manifestUrlFrom(input)).toBe(expected)
  })
})

// A channel stand-in the test drives by hand, as the shell would over the bridge.
function fakeBridge({ offered = { version: '1.2.0', notes: '' }, checkError, installError } = {}) {
  let channel = null
  let finishInstall
  const bridge = {
    check: vi.fn(async () => {
      if (checkError) throw checkError
      return offered
    }),
    install: vi.fn(
      (onEvent) =>
        new Promise((resolve, reject) => {
          if (installError) return reject(installError)
          finishInstall = resolve
          void onEvent
        }),
    ),
    createChannel: (onMessage) => (channel = { send: onMessage }),
    send: (message) => channel.send(message),
    finish: () => finishInstall(),
  }
  return bridge
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('update controller', () => {
  it('walks checking, downloading with percent, installing, then idle again', async () => {
    const bridge = fakeBridge()
    const controller = createUpdateController({ inShell: () => true, ...bridge })
    const running = controller.installFromDownloadUrl('https://dl.example.com/q/setup.exe')
    expect(controller.state.phase).toBe('checking')
    expect(controller.progressLabel.value).toBe('正在准备更新...')
    expect(controller.busy.value).toBe(true)
    await flush()
    expect(bridge.check).toHaveBeenCalledWith('https://dl.example.com/q/update.json')
    expect(controller.state.phase).toBe('downloading')
    bridge.send({ event: 'started', data: { contentLength: 300 } })
    expect(controller.progressLabel.value).toBe('正在下载 0%')
    bridge.send(JSON.stringify({ event: 'progress', data: { chunkLength: 100 } }))
    bridge.send({ event: 'progress', data: { chunkLength: 99 } })
    expect(controller.percent.value).toBe(66)
    expect(controller.progressLabel.value).toBe('正在下载 66%')
    bridge.send({ event: 'progress', data: { chunkLength: 500 } })
    expect(controller.percent.value).toBe(100)
    bridge.send({ event: 'finished' })
    expect(controller.progressLabel.value).toBe('正在安装，即将重启...')
    // A second start while one runs does nothing.
    expect(await controller.installFromDownloadUrl('https://dl.example.com/q/setup.exe')).toBe(UNAVAILABLE)
    expect(bridge.check).toHaveBeenCalledTimes(1)
    bridge.finish()
    expect(await running).toBe(UNAVAILABLE)
    expect(controller.state.phase).toBe('idle')
    expect(controller.progressLabel.value).toBe('')
  })

  it('shows no percent when the download announces no size', async () => {
    const bridge = fakeBridge()
    const controller = createUpdateController({ inShell: () => true, ...bridge })
    const running = controller.installFromDownloadUrl('https://dl.example.com/q/setup.exe')
    await flush()
    bridge.send({ event: 'started', data: { contentLength: null } })
    bridge.send({ event: 'progress', data: { chunkLength: 4096 } })
    expect(controller.percent.value).toBeNull()
    expect(controller.progressLabel.value).toBe('正在下载...')
    bridge.send({ event: 'finished' })
    expect(controller.progressLabel.value).toBe('正在安装，即将重启...')
    bridge.finish()
    await running
  })

  it.each([
    ['outside the shell', { inShell: () => false }, 'https://dl.example.com/setup.exe'],
    ['a download address without https', {}, 'http://dl.example.com/setup.exe'],
    ['no update offered', { offered: null }, 'https://dl.example.com/setup.exe'],
  ])('is unavailable %s', async (_, { inShell = () => true, offered }, address) => {
    const bridge = fakeBridge({ offered })
    const controller = createUpdateController({ inShell, ...bridge })
    expect(await controller.installFromDownloadUrl(address)).toBe(UNAVAILABLE)
    expect(bridge.install).not.toHaveBeenCalled()
    expect(controller.state.phase).toBe('idle')
  })

  it('rejects with the shell error and returns to idle', async () => {
    const bridge = fakeBridge({ installError: '没有可安装的更新，请重新检查' })
    const controller = createUpdateController({ inShell: () => true, ...bridge })
    await expect(controller.installFromDownloadUrl('https://dl.example.com/setup.exe')).rejects.toBe('没有可安装的更新，请重新检查')
    expect(controller.state.phase).toBe('idle')
  })

  it('talks to the shell over desktop_update_check and desktop_update_install with a channel', async () => {
    const shell = installFakeShell({ handlers: { desktop_update_check: () => ({ version: '2.0.0', notes: '' }), desktop_update_install: () => null } })
    try {
      const controller = createUpdateController()
      expect(await controller.installFromDownloadUrl('https://dl.example.com/a/setup.exe')).toBe(UNAVAILABLE)
      expect(shell.commands()).toEqual(['desktop_update_check', 'desktop_update_install'])
      expect(shell.of('desktop_update_check')[0].args).toEqual({ manifestUrl: 'https://dl.example.com/a/update.json' })
      expect(shell.of('desktop_update_install')[0].args.onEvent).toMatch(/^__CHANNEL__:\d+$/)
    } finally {
      removeFakeShell()
    }
  })
})

describe('startDesktopUpdate', () => {
  const notifier = () => ({ warning: vi.fn() })

  it('warns of a failed update and opens the download page', async () => {
    const notify = notifier()
    const openUrl = vi.fn(async () => true)
    const controller = createUpdateController({ inShell: () => true, ...fakeBridge({ checkError: '更新地址必须是 HTTPS' }) })
    await startDesktopUpdate(' https://dl.example.com/setup.exe ', { controller, notify, openUrl })
    expect(notify.warning).toHaveBeenCalledWith(UpdateTexts.failed)
    expect(openUrl).toHaveBeenCalledWith('https://dl.example.com/setup.exe')
  })

  it('opens the page without a warning when the update was unavailable, and does nothing without an address or while busy', async () => {
    const notify = notifier()
    const openUrl = vi.fn(async () => true)
    const bridge = fakeBridge()
    const controller = createUpdateController({ inShell: () => true, ...bridge })
    await startDesktopUpdate('http://dl.example.com/setup.exe', { controller, notify, openUrl })
    expect(notify.warning).not.toHaveBeenCalled()
    expect(openUrl).toHaveBeenCalledTimes(1)

    await startDesktopUpdate('   ', { controller, notify, openUrl })
    expect(notify.warning).toHaveBeenCalledWith('当前版本暂未提供更新地址')

    const running = startDesktopUpdate('https://dl.example.com/setup.exe', { controller, notify, openUrl })
    await startDesktopUpdate('https://dl.example.com/setup.exe', { controller, notify, openUrl })
    expect(bridge.check).toHaveBeenCalledTimes(1)
    await flush()
    bridge.finish()
    await running
    expect(openUrl).toHaveBeenCalledTimes(2)
  })
})
