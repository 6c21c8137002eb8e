// The API reference in docs/ says what the routes say.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { it } from 'node:test'
import { REFERENCE_PATH, apiReference } from '../apiReference.mjs'

it('matches the route table (run `node standin/apiReference.mjs` after changing a route)', async () => {
  assert.equal(readFileSync(REFERENCE_PATH, 'utf8'), await apiReference())
})
