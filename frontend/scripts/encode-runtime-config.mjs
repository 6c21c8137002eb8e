#!/usr/bin/env node
// Usage: node scripts/encode-runtime-config.mjs <config.json>
// Prints the obfuscated payload on one line. The JSON is re-serialised first, so the
// payload does not depend on the file's formatting or line endings.
import { readFileSync } from 'node:fs'
import { encodeRuntimeSecret } from '../app/runtimeSecret.js'

const file = process.argv[2]
if (!file || process.argv.length > 3) {
  process.stderr.write('usage: encode-runtime-config.mjs <config.json>\n')
  process.exit(2)
}

let config
try {
  const text = readFileSync(file, 'utf8').replace(/^\uFEFF/, '')
  config = JSON.parse(text)
} catch (err) {
  process.stderr.write(`encode-runtime-config: ${file}: ${err.message}\n`)
  process.exit(1)
}

process.stdout.write(encodeRuntimeSecret(JSON.stringify(config)) + '\n')
