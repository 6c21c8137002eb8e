// The "星秀" short videos in Chromium against the stand-in, reached as a user does through
// the community section's "星秀" tab: ArrowDown and the wheel move and play, a clip the engine cannot decode is replaced, the heart favorites
// (the stand-in holds it), and ten moves leave at most three players. Screenshots go to
// test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const FEED = '[data-testid="star-show"]'
const BROKEN = 3199

// The current slide once its video is ready and playing: { id, index, prepared, author }.
async function playingNow(page, timeout = 15_000) {
  await waitForPlaying(page, timeout).catch(async (error) => {
    const feed = await page.evaluate((feed) => {
      const root = document.querySelector(feed)
      return [root?.dataset, [...(root?.querySelectorAll('.star-slide') ?? [])].map((slide) => ({ ...slide.dataset }))]
    }, FEED)
    throw new Error(`not playing: ${JSON.stringify(feed)}`, { cause: error })
  })
  return page.evaluate((feed) => {
    const root = document.querySelector(feed)
    const slide = root.querySelector('[data-testid="star-show-current"]')
    return {
      id: slide.dataset.itemId,
      index: Number(root.dataset.index),
      prepared: Number(root.dataset.prepared),
      players: root.querySelectorAll('video, [data-testid="hevc-player"]').length,
      shown: slide.querySelector('video, [data-testid="hevc-player"]') !== null,
      author: slide.querySelector('.star-author')?.textContent,
    }
  }, FEED)
}

// A move by key or wheel at the last loaded item only springs back; the enabled "next"
// button is what tells a user there is something further down.
function nextLoaded(page) {
  return page.waitForFunction(() => document.querySelector('[data-testid="star-show-next"]')?.disabled === false, null, {
    timeout: scaled(15_000),
  })
}

// A key or wheel event reaches the page on its own schedule: wait until the feed has left
// the item it showed before asking what plays.
async function movedFrom(page, index) {
  await page
    .waitForFunction(
      ({ feed, index }) => Number(document.querySelector(feed)?.dataset.index) !== index,
      { feed: FEED, index },
      {
        timeout: scaled(15_000),
      },
    )
    .catch((error) => {
      throw new Error(`the feed stayed on item ${index}`, { cause: error })
    })
  return playingNow(page)
}

function waitForPlaying(page, timeout) {
  return page.waitForFunction(
    (feed) => {
      const root = document.querySelector(feed)
      const slide = root?.querySelector('[data-testid="star-show-current"]')
      return slide?.dataset.ready === 'true' && root.dataset.playing === slide.dataset.itemId
    },
    FEED,
    { timeout: scaled(timeout) },
  )
}

describe('the star show in Chromium against the stand-in', { timeout: scaled(240_000) }, () => {
  let standin
  let shells = []

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('moves and plays by key and wheel, replaces an undecodable clip, favorites and keeps three players', async () => {
    // The second video has no author (the built-in name of index 1), the third cannot be
    // decoded; H.264 clips after it, so every later move lands on a playable one.
    const playable = Array.from({ length: 20 }, (_, i) => [3101, 3106, 3105, 3102][i % 4])
    await standin.starShow.queue('demo', [3101, 3102, BROKEN, ...playable])
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    await page.evaluate(() => window.__quilloStarShow.untime())
    await page.getByTestId('workspace-nav-community').click()
    await page.getByTestId('community-clips-tab').click()

    const first = await playingNow(page)
    assert.equal(first.id, 'sv-3101-0')
    assert.equal(first.author, '@夏日舞步')
    assert.ok(first.shown, 'the video is in its slide')
    assert.equal((await page.getByTestId('star-show-hint').textContent()).trim(), '滚动滚轮或按 ↓ 看下一个')
    await page.waitForFunction(() => document.querySelector('[data-testid="star-show-previous"]')?.disabled === true)
    await expectAccessible(page, 'star show', { include: FEED })

    await nextLoaded(page)
    await page.keyboard.press('ArrowDown')
    const second = await movedFrom(page, 0)
    assert.deepEqual([second.id, second.index, second.author], ['sv-3102-1', 1, '@舞蹈小柔'])
    assert.equal(await page.getByTestId('star-show-hint').count(), 0)

    // One flick of the wheel moves once; the undecodable clip it lands on is dropped.
    const stage = await page.locator(FEED).boundingBox()
    await page.mouse.move(stage.x + stage.width / 2, stage.y + stage.height / 2)
    await nextLoaded(page)
    await page.mouse.wheel(0, 120)
    const third = await movedFrom(page, 1)
    assert.equal(third.index, 2)
    assert.ok(!third.id.startsWith(`sv-${BROKEN}-`), `${third.id} is not the broken clip`)

    // The heart: at once on screen, held by the stand-in.
    const heart = page.getByTestId('star-show-favorite')
    await heart.click()
    assert.equal(await heart.getAttribute('aria-pressed'), 'true')
    await expectToast(page, 'success', '已收藏，可在 收藏 → 星秀 查看')
    const resourceId = third.id.split('-')[1]
    const held = await eventually(
      () => standin.starShow.favorites('demo'),
      (rows) => rows.some((row) => row.resourceId === resourceId),
      'the favorite on the stand-in',
    )
    assert.equal(held.length, 1)
    assert.equal(await heart.getAttribute('title'), '取消收藏')

    // Ten moves by the rail's button (keys switch at most every 220 ms): each plays, and
    // never more than three players are kept.
    for (let move = 0; move < 10; move++) {
      await page.getByTestId('star-show-next').click()
      const now = await playingNow(page, 25_000)
      assert.equal(now.index, 3 + move)
      assert.ok(now.prepared <= 3 && now.players <= 3, `move ${move + 1}: ${now.prepared} prepared, ${now.players} players`)
    }
    // The rail's button goes back.
    await page.getByTestId('star-show-previous').click()
    assert.equal((await playingNow(page)).index, 11)
  })

  it('plays in the community section\'s "星秀" tab and moves on ArrowDown', async () => {
    await standin.starShow.queue('demo', [3101, 3106, 3105])
    const { page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword })
    await page.evaluate(() => window.__quilloStarShow.untime())
    await page.getByTestId('workspace-nav-community').click()
    // The first video's answer held (well inside the client's time limit): the shared
    // loading state shows in the feed meanwhile, then the video plays.
    await standin.setFault('starShow.next', { lose: 'delay', delayMs: 8_000 })
    await page.getByTestId('community-clips-tab').click()
    await page.locator('[data-testid="star-show-loading"] [data-testid="pane-loading"]').waitFor({ timeout: scaled(8_000) })
    const first = await playingNow(page, 30_000)
    assert.equal(first.id, 'sv-3101-0')
    await readyForPicture(page, FEED)
    await screenshotThemes(page, 'star-show')
    await nextLoaded(page)
    await page.keyboard.press('ArrowDown')
    assert.equal((await movedFrom(page, 0)).id, 'sv-3106-1')
  })
})
