// The contacts section with the floating profile card in the real gtk binary under Xvfb.
// A was signed in by an earlier run; the shell's diagnostic snapshot of popup "contacts"
// has main's page press the contacts section and its first friend's row as a user would,
// and once the card shows the friend it logs where the card stands; main is pictured
// with the card open.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { signedInInstallation, snapshotRun } from './installation.mjs'
import { pngSize } from './screen.mjs'
import { scaled } from '../waiting.mjs'

const windowSize = { width: 1100, height: 720 }

describe('the contacts section in the gtk shell', { timeout: scaled(240_000) }, () => {
  let installation = null

  before(async () => {
    installation = await signedInInstallation('contacts', { windowSize })
  })
  after(() => installation?.close())

  it("opens a friend's floating card beside the row, wholly in the window", async () => {
    const { code, output, snapshot } = await snapshotRun(installation.env, 'desktop-contacts-card.png', ['--snapshot-popup', 'contacts'])
    assert.equal(code, 0, output)
    const report = JSON.parse(output.match(/contacts: (\{.*\})/)?.[1] ?? 'null')
    assert.ok(report, `the page logged no report:\n${output}`)
    assert.match(report.friend, /^friend-/)
    assert.ok(report.name && report.id, output)
    const { card, row, viewport } = report
    assert.deepEqual(viewport, windowSize)
    assert.ok(card.width > 0 && card.height > 0, output)
    assert.ok(card.left >= row.left + row.width - 1, `the card stands right of its row: ${output}`)
    assert.ok(
      card.left >= 0 && card.top >= 0 && card.left + card.width <= viewport.width && card.top + card.height <= viewport.height,
      `the card is wholly in the window: ${output}`,
    )
    assert.match(output, /snapshot of window "main" written to /)
    assert.deepEqual(pngSize(readFileSync(snapshot)), windowSize)
  })
})
