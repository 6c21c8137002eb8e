// Message attention in the real gtk binary under Xvfb with an XEmbed tray (Debian's trayer):
// user B is signed in (an automatic sign-in left by an earlier run) against the stand-in on
// the configured line, B's window "main" is unmapped from outside as a window manager
// iconifies a window, and user A sends B a message through the stand-in's admin API. The
// tray icon blinks, its name carries the unread count, a hover on it shows window
// "message-attention-popup" beside the tray with one row, and a click on that row maps
// "main" again, focused, on A's conversation, which B has then read.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { binary, installationEnv, seedStore, signInEarlier } from './installation.mjs'
import { sleep, start, stopGroup, waitFor } from './process.mjs'
import { scaled } from '../waiting.mjs'
import {
  cropScreen,
  encodePng,
  exactly,
  findIcon,
  iconShown,
  startTrayer,
  startXvfb,
  trayIconOnScreen,
  trayerMissing,
  viewableWindowsTitled,
  windowGeometry,
  windowIds,
  xdotoolOn,
} from './screen.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, suiteStandin } from '../e2e/marketplace.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const screenshotPath = join(root, 'test-results', 'smoke', 'tray-attention.png')
const productName = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName
// The popup: 300 logical pixels wide, 36 + 8 + 60 + 40 high for one row (scale 1 here);
// its first row's centre is below the header and the list's margin.
const popupSize = { width: 300, height: 144 }
const firstRowCentre = { x: 150, y: 36 + 4 + 30 }

test(
  'a message to B while B is away blinks the tray, and its popup row opens the conversation',
  { skip: trayerMissing, timeout: scaled(240_000) },
  async () => {
    const settings = settingsFromEnv()
    const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
    const standin = await suiteStandin(settings, runtime)
    const home = mkdtempSync(join(tmpdir(), 'quillo-attention-'))
    mkdirSync(dirname(screenshotPath), { recursive: true })
    rmSync(screenshotPath, { force: true })
    const children = []
    let quillo = null
    const output = () => quillo?.output ?? ''
    // Whether B's page last told the shell's diagnostic log that "main" is in front
    // (undefined before it first did).
    const mainInFront = () => {
      const said = [...output().matchAll(/\{"scope":"message-attention","mainInFront":(true|false)\}/g)]
      return said.length === 0 ? undefined : said.at(-1)[1] === 'true'
    }
    try {
      await standin.reset()
      const env = installationEnv(home)
      delete env.DISPLAY
      const b = await signInEarlier(home, { runtime, settings, username: 'demo2' })
      await seedStore(env, [['privacy_consent_v1', 'granted']])
      const { accounts } = await standin.state()
      const aChatId = accounts.find((account) => account.username === 'demo').imUserId
      const bChatId = b.login.im_user_id
      const conversationId = `C2C${aChatId}`

      const x = await startXvfb(home, children, { env })
      const xdotool = xdotoolOn(x.env)
      const panel = await startTrayer(x.env, xdotool, children)
      await standin.resetStats()
      quillo = start(binary, [], x.env)
      children.push(quillo)

      // B's workspace is up (its first requests came in, the conversation list runs with them)
      // and B's chat client is signed in.
      const mainWindow = () => viewableWindowsTitled(xdotool, productName)
      const [main] = await waitFor(
        'window "main" to be viewable',
        async () => {
          assert.equal(quillo.exitCode, null, `quillo exited early:\n${output()}`)
          const shown = await mainWindow()
          return shown.length > 0 && shown
        },
        60_000,
        output,
      )
      await waitFor(
        "the workspace and B's chat sign-in",
        async () => {
          const { requests } = await standin.stats()
          const { online } = await standin.chat.state()
          return (requests['GET /app/staff/capabilities'] ?? 0) > 0 && online.includes(bChatId)
        },
        60_000,
        output,
      )
      const icon = await trayIconOnScreen(xdotool, panel, x.readScreen, output)
      // The unread count shows in the tray icon's tooltip, which also names the window the
      // tray embeds: the one narrow window named like the product.
      const named = windowIds(await xdotool('search', '--name', exactly(productName)))
      const narrow = await Promise.all(named.map(async (id) => (await windowGeometry(xdotool, id)).width <= 64))
      const iconWindows = named.filter((_, i) => narrow[i])
      assert.equal(iconWindows.length, 1, `the tray icon is named by its tooltip: ${named}`)
      const trayName = async () => (await xdotool('getwindowname', iconWindows[0])).stdout.trim()
      const trayNamed = async (text) => (await trayName()) === text

      // B's window goes away, as a window manager iconifies it; once B's page counts it as
      // behind (a message that comes while it is in front raises nothing), A writes.
      assert.equal((await xdotool('windowunmap', main)).code, 0)
      await waitFor('window "main" to be unmapped', async () => (await mainWindow()).length === 0, 10_000)
      await waitFor('B\'s page to count "main" as behind', () => mainInFront() === false, 10_000, output)
      await standin.chat.inject(aChatId, { conversationType: 'C2C', to: bChatId, type: 'TIMTextElem', payload: { text: '在吗？今晚一起上分' } })

      // 1. The unread count reaches the tray.
      await waitFor(
        'the tray icon named with one unread message',
        () => trayNamed(`${productName} (1 条未读)`),
        15_000,
        async () => `${await trayName()}\n${output()}`,
      )

      // 2. The icon blinks: over a few turns of the 500 ms timer, the tray shows it and shows
      // it blank (the page's timers may run slower while its window is unmapped).
      const seen = { shown: 0, blank: 0 }
      await waitFor(
        'the tray icon to blink',
        () => {
          const found = findIcon(x.readScreen(), icon.area)
          if (iconShown(found)) seen.shown++
          else if (Object.values(found.counts).every((count) => count === 0)) seen.blank++
          return seen.shown >= 2 && seen.blank >= 2
        },
        15_000,
        () => `samples ${JSON.stringify(seen)}\n${output()}`,
      )

      // 3. The pointer rests on the icon: the popup shows beside the tray, below the panel
      // at the top edge and over the icon's column, at its one-row size.
      const { centre } = icon
      const popupWindow = () => viewableWindowsTitled(xdotool, '提醒')
      await xdotool('mousemove', String(centre.x - 2), String(centre.y))
      await xdotool('mousemove', String(centre.x), String(centre.y))
      const [popup] = await waitFor(
        'window "message-attention-popup" to show',
        async () => {
          const shown = await popupWindow()
          return shown.length > 0 && shown
        },
        15_000,
        output,
      )
      // Placed after it was sized: wait for the move to land (the popup's size and a place
      // below the panel), then check it exactly.
      const panelArea = await windowGeometry(xdotool, panel)
      const placed = await waitFor(
        'the popup placed beside the tray',
        async () => {
          const geometry = await windowGeometry(xdotool, popup)
          const sized = geometry.width === popupSize.width && geometry.height === popupSize.height
          return sized && geometry.y >= panelArea.y + panelArea.height && geometry
        },
        10_000,
        output,
      )
      assert.deepEqual({ width: placed.width, height: placed.height }, popupSize)
      const gap = placed.y - (panelArea.y + panelArea.height)
      assert.ok(gap >= 0 && gap <= 16, `the popup sits just below the tray: ${JSON.stringify({ placed, panelArea })}`)
      assert.ok(placed.x <= centre.x && centre.x <= placed.x + placed.width, `the popup spans the icon's column: ${JSON.stringify({ placed, centre })}`)
      assert.ok(placed.x + placed.width <= x.width, 'the popup stays on the screen')

      // The popup beside the tray, for the record, once its pixels have settled (two reads alike).
      const region = { x: placed.x - 24, y: 0, width: x.width - placed.x + 24, height: placed.y + placed.height + 24 }
      let previous = null
      const settled = await waitFor(
        'the popup drawn',
        () => {
          const shot = encodePng(cropScreen(x.readScreen(), region))
          const same = previous !== null && shot.equals(previous)
          previous = shot
          return same && shot
        },
        10_000,
        output,
      )
      writeFileSync(screenshotPath, settled)

      // 4. The pointer moves from the icon onto the popup's row (it stays shown) and clicks it.
      await xdotool('mousemove', String(placed.x + firstRowCentre.x), String(placed.y + firstRowCentre.y))
      // Leaving the icon would hide the popup 260 ms later on main's timers; two turns of
      // main's 500 ms blink timer, seen on the screen, give that hide its chance.
      let shown = iconShown(findIcon(x.readScreen(), icon.area))
      let flips = 0
      await waitFor(
        'two turns of the blink timer',
        () => {
          const now = iconShown(findIcon(x.readScreen(), icon.area))
          if (now !== shown) ((shown = now), flips++)
          return flips >= 2
        },
        10_000,
        output,
      )
      assert.deepEqual(await popupWindow(), [popup], 'the popup stays while the pointer is on it')
      assert.equal((await xdotool('click', '1')).code, 0)

      // "main" is mapped again and focused, the popup gone, and A's conversation is open:
      // B has read it on the service, the tray's count is back to none and the icon stays.
      await waitFor('window "main" to be viewable after the click', async () => (await mainWindow()).includes(main), 10_000, output)
      await waitFor('window "main" to have the focus', async () => (await xdotool('getwindowfocus')).stdout.trim() === main, 10_000, output)
      await waitFor('the popup to hide', async () => (await popupWindow()).length === 0, 10_000, output)
      await waitFor(
        "A's conversation read by B",
        async () => {
          const { conversations } = await standin.chat.state()
          return conversations[bChatId]?.find((entry) => entry.conversationID === conversationId)?.unreadCount === 0
        },
        10_000,
        output,
      )
      await waitFor('the tray icon named without unread messages', () => trayNamed(productName), 10_000, output)
      // B's page has taken "main" as in front, which stops the blink timer; over more than
      // two of its turns the icon stays. The timer runs on the web view's real clock, which no
      // test clock moves, and a stopped timer gives no sign to wait for: the screen is watched
      // for that long, longer on a slow machine.
      await waitFor('B\'s page to count "main" as in front', () => mainInFront() === true, 10_000, output)
      const watchedUntil = Date.now() + scaled(1200)
      do {
        assert.ok(iconShown(findIcon(x.readScreen(), icon.area)), 'the icon stops blinking once "main" is in front')
        await sleep(100)
      } while (Date.now() < watchedUntil)
      assert.equal(quillo.exitCode, null, `quillo exited early:\n${output()}`)
    } finally {
      for (const child of children.reverse()) await stopGroup(child)
      await closeStandin(standin)
      rmSync(home, { recursive: true, force: true })
    }
  },
)
