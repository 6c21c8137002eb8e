// A mini program's page in the real gtk binary under Xvfb. A was signed in by an earlier
// run; the shell's diagnostic snapshot of popup "miniprogram" has main's page open the
// first listed web page (a stand-in page) as a chat card would. The page in the frame
// calls the shell's message handler directly and tries to navigate the window, then tells
// main what came of it; the shell refuses the call, the window stays on the app, and main
// is pictured with the page in its frame.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { signedInInstallation, snapshotRun } from './installation.mjs'
import { pngSize } from './screen.mjs'
import { scaled } from '../waiting.mjs'

const windowSize = { width: 1100, height: 720 }

describe('a mini program in the gtk shell', { timeout: scaled(240_000) }, () => {
  let installation = null

  before(async () => {
    installation = await signedInInstallation('mini-program', { windowSize })
  })
  after(() => installation?.close())

  it('shows the listed page in its frame, which cannot call a shell command', async () => {
    const { code, output, snapshot } = await snapshotRun(installation.env, 'desktop-mini-program.png', ['--snapshot-popup', 'miniprogram'])
    assert.equal(code, 0, output)
    const report = JSON.parse(output.match(/mini program: (\{.*\})/)?.[1] ?? 'null')
    assert.ok(report, `the page logged no report:\n${output}`)
    const origin = new URL(installation.runtime.baseUrls[0]).origin
    assert.equal(report.src, `${origin}/mini/pages/calendar?view=week`)
    assert.deepEqual(report.sandbox.split(' ').sort(), ['allow-forms', 'allow-same-origin', 'allow-scripts'])
    assert.equal(report.shell, 'refused', output)
    // However the engine refuses it, the window is still on the app's page when main is pictured.
    assert.ok(['blocked', 'attempted'].includes(report.top), output)
    assert.deepEqual((await installation.standin.miniPrograms.requests()).pages, { calendar: 1 }, 'the frame left for another page')
    assert.match(report.page, /^app:\/\/localhost\//)
    assert.match(output, /snapshot of window "main" written to /)
    assert.deepEqual(pngSize(readFileSync(snapshot)), windowSize)
  })
})
