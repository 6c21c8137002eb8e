// @vitest-environment node
// Appended rows are drawn a few per task; a replaced or shortened list at once. Rows are
// grouped by the page they came in and keep their group.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, shallowRef } from 'vue'
import { rowGrouper, useRevealedRows } from '../useRevealedRows.js'

const rows = (from, to) => Array.from({ length: to - from }, (_, n) => ({ id: String(from + n) }))
// Rows without an id, keyed as the market's providers are.
const keyed = (from, to) => Array.from({ length: to - from }, (_, n) => ({ key: `p${from + n}` }))

function setup(initial) {
  const frames = []
  const list = shallowRef(initial)
  const scope = effectScope()
  const revealed = scope.run(() =>
    useRevealedRows(list, {
      step: 10,
      schedule: (fn) => frames.push(fn),
      cancel: (id) => (frames[id - 1] = null),
    }),
  )
  const runFrame = () => {
    const queued = frames.splice(0).filter(Boolean)
    queued.forEach((fn) => fn())
  }
  const ids = () => revealed.shown.value.map((row) => row.id)
  return { list, revealed, frames, runFrame, ids, scope }
}

describe('revealed rows', () => {
  it('draws an appended page a step per task and says when it is complete', async () => {
    const { list, revealed, runFrame, ids } = setup(rows(0, 20))
    expect(ids()).toHaveLength(20)
    list.value = [...list.value, ...rows(20, 45)]
    await nextTick()
    expect(ids()).toHaveLength(20)
    expect(revealed.complete.value).toBe(false)
    const drawn = []
    for (let frame = 0; frame < 3; frame += 1) {
      runFrame()
      drawn.push(ids().length)
    }
    expect(drawn).toEqual([30, 40, 45])
    expect(revealed.complete.value).toBe(true)
    expect(ids()).toEqual(list.value.map((row) => row.id))
  })

  it.each([
    ['a new list (first row changed) is shown whole', () => rows(100, 130), 30],
    ['a list cut below the drawn rows is cut at once', (list) => list.slice(0, 12), 12],
    ['the first list after an empty one is shown whole', () => rows(0, 40), 40, []],
  ])('%s', async (_name, next, expected, initial = rows(0, 20)) => {
    const { list, revealed, runFrame, ids, frames } = setup(initial)
    list.value = [...list.value, ...rows(20, 40)]
    await nextTick()
    list.value = next(list.value)
    await nextTick()
    expect(ids()).toHaveLength(expected)
    expect(revealed.complete.value).toBe(true)
    runFrame()
    expect(ids()).toHaveLength(expected)
    expect(frames.filter(Boolean)).toHaveLength(0)
  })

  it('a row replaced while drawing (a like) keeps the drawing going', async () => {
    const { list, runFrame, ids } = setup(rows(0, 20))
    list.value = [...list.value, ...rows(20, 40)]
    await nextTick()
    list.value = list.value.map((row) => (row.id === '5' ? { ...row, liked: true } : row))
    await nextTick()
    expect(ids()).toHaveLength(20)
    expect(ids()[5]).toBe('5')
    runFrame()
    runFrame()
    expect(ids()).toHaveLength(40)
    expect(list.value[5].liked).toBe(true)
  })

  it('stops drawing when its scope ends', async () => {
    const { list, frames, scope } = setup(rows(0, 20))
    list.value = [...list.value, ...rows(20, 40)]
    await nextTick()
    expect(frames.filter(Boolean)).toHaveLength(1)
    scope.stop()
    expect(frames.filter(Boolean)).toHaveLength(0)
  })
})

describe('revealed rows, paced by frames', () => {
  afterEach(() => vi.unstubAllGlobals())

  // The rows drawn once `appended` replaced `initial`, before any frame and after each of
  // `frames` frames; a frame runs its callbacks and then the tasks they queued.
  async function drawnPerFrame(initial, appended, { rowKey, frames }) {
    const callbacks = new Map()
    const tasks = []
    vi.stubGlobal('requestAnimationFrame', (fn) => callbacks.set(callbacks.size + 1, fn).size)
    vi.stubGlobal('cancelAnimationFrame', (id) => callbacks.delete(id))
    vi.stubGlobal('setTimeout', (fn) => tasks.push(fn))
    vi.stubGlobal('clearTimeout', () => {})
    const list = shallowRef(initial)
    const scope = effectScope()
    const { shown } = scope.run(() => useRevealedRows(list, rowKey ? { rowKey } : {}))
    list.value = appended(initial)
    await nextTick()
    // Tasks queued before any frame is drawn.
    tasks.splice(0).forEach((fn) => fn())
    const drawn = [shown.value.length]
    for (let frame = 0; frame < frames; frame += 1) {
      const queued = [...callbacks.values()]
      callbacks.clear()
      queued.forEach((fn) => fn())
      tasks.splice(0).forEach((fn) => fn())
      drawn.push(shown.value.length)
    }
    scope.stop()
    return drawn
  }

  it('draws one step of an appended page per frame, none before the next frame', async () => {
    expect(await drawnPerFrame(rows(0, 20), (list) => [...list, ...rows(20, 45)], { frames: 4 })).toEqual([20, 30, 40, 45, 45])
  })

  it.each([
    ['keyed by another field, an appended page is paced', (row) => row.key, (list) => [...list, ...keyed(20, 40)], [20, 30]],
    ['keyed by another field, a new list is drawn at once', (row) => row.key, () => keyed(100, 140), [40, 40]],
  ])('%s', async (_name, rowKey, appended, expected) => {
    const initial = rowKey ? keyed(0, 20) : rows(0, 20)
    expect(await drawnPerFrame(initial, appended, { rowKey, frames: 1 })).toEqual(expected)
  })
})

describe('row groups', () => {
  const shape = (groups) => groups.map((group) => `${group.key}:${group.rows.length}`)

  it('groups by position when first seen; a removal moves no row to another group', () => {
    const group = rowGrouper(20)
    expect(shape(group(rows(0, 45)))).toEqual(['0:20', '20:20', '40:5'])
    const withoutThree = rows(0, 45).filter((row) => row.id !== '3')
    expect(shape(group(withoutThree))).toEqual(['0:19', '20:20', '40:5'])
    expect(shape(group([...withoutThree, ...rows(45, 70)]))).toEqual(['0:19', '20:20', '40:21', '61:9'])
  })

  it('keeps the rows array of a group that did not change, and only of such a group', () => {
    const group = rowGrouper(20)
    const list = rows(0, 45)
    const before = group(list)
    const liked = list.map((row) => (row.id === '25' ? { ...row, liked: true } : row))
    const after = group([...liked, ...rows(45, 50)])
    expect(after.map((g, index) => g.rows === before[index].rows)).toEqual([true, false, false])
  })

  it('groups a new list afresh, and every key stays unique', () => {
    const group = rowGrouper(20)
    group(rows(0, 60))
    const refreshed = [...rows(100, 105), ...rows(30, 60)]
    const groups = group(refreshed)
    expect(shape(groups)).toEqual(['100:20', '45:15'])
    expect(new Set(groups.map((g) => g.key)).size).toBe(groups.length)
  })
})
