// The colour emoji fallback the gtk shell's web view finds through fontconfig: the font
// the page's emoji-only face takes (app/styles.css) is installed, and fontconfig answers it for a grinning face.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { run } from './process.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')

test('the colour emoji font the page names is there for the shell', async () => {
  const styles = readFileSync(join(root, 'frontend', 'app', 'styles.css'), 'utf8')
  assert.match(styles, /local\('Noto Color Emoji'\)/)
  const { code, stdout, stderr } = await run('fc-match', ['--format=%{family}|%{color}', 'Noto Color Emoji:charset=1f600'], process.env, 10_000)
  assert.equal(code, 0, stderr)
  const [family, color] = stdout.trim().split('|')
  assert.equal(family, 'Noto Color Emoji', 'install fonts-noto-color-emoji (scripts/setup)')
  assert.equal(color, 'True')
})
