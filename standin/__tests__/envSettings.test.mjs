import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { settingsFromEnv } from '../settings.mjs'

describe('stand-in settings from the environment', () => {
  it('takes a password digest cost only as a power of two from 2 up', () => {
    for (const [given, cost] of [
      [undefined, undefined],
      ['', undefined],
      ['2', 2],
      ['16384', 16384],
    ]) {
      assert.equal(settingsFromEnv({ QUILLO_STANDIN_PASSWORD_HASH_COST: given }).passwordHashCost, cost, `given ${given}`)
    }
    for (const given of ['1', '3', '0', '-2', '2.5', 'cheap']) {
      assert.throws(
        () => settingsFromEnv({ QUILLO_STANDIN_PASSWORD_HASH_COST: given }),
        /QUILLO_STANDIN_PASSWORD_HASH_COST must be a power of two/,
        `given ${given}`,
      )
    }
  })
})
