import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import { applyLayerScale, LAYERS, layerIndex, layerVariable } from '../../../styles/layers.js'
import DialogFrame from '../DialogFrame.vue'
import ScopedMaskFixture from './ScopedMaskFixture.vue'

afterEach(unmountAll)

// Two frames, the inner one inside the outer's content, each with two buttons.
const Nested = defineComponent({
  props: {
    outerOpen: { type: Boolean, default: true },
    innerOpen: { type: Boolean, default: false },
    outerExclusive: { type: Boolean, default: false },
    innerEscapable: { type: Boolean, default: true },
  },
  emits: ['outer', 'inner', 'mask'],
  setup(props, { emit }) {
    const buttons = (name) => [h('button', { id: `${name}-first` }, 'first'), h('button', { id: `${name}-last` }, 'last')]
    return () =>
      h(
        DialogFrame,
        { open: props.outerOpen, layer: 'dialog', id: 'outer', exclusive: props.outerExclusive, onEscape: () => emit('outer'), onMask: () => emit('mask') },
        () => [
          h('section', { id: 'outer-card' }, buttons('outer')),
          h(DialogFrame, { open: props.innerOpen, layer: 'confirmDialog', id: 'inner', escapable: props.innerEscapable, onEscape: () => emit('inner') }, () =>
            buttons('inner'),
          ),
        ],
      )
  },
})

const $ = (selector) => document.querySelector(selector)
const settle = async () => {
  await nextTick()
  await nextTick()
  await new Promise((resolve) => setTimeout(resolve, 0))
}
const key = (target, init) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
  target.dispatchEvent(event)
  return event
}

describe('DialogFrame', () => {
  it('keeps Tab and Shift+Tab inside the newest open frame', async () => {
    const outside = document.createElement('button')
    document.body.append(outside)
    const { state } = mount(Nested)
    await settle()
    expect(document.activeElement).toBe($('#outer'))

    // [focused, shift, expected]
    const outerCases = [
      ['#outer-last', false, '#outer-first'],
      ['#outer-first', true, '#outer-last'],
      ['#outer', true, '#outer-last'],
    ]
    for (const [from, shift, to] of outerCases) {
      $(from).focus()
      const event = key($(from), { key: 'Tab', shiftKey: shift })
      expect([from, shift, document.activeElement.id]).toEqual([from, shift, to.slice(1)])
      expect(event.defaultPrevented).toBe(true)
    }
    // Focus leaving the frame comes back to where it last was inside it.
    outside.focus()
    expect(document.activeElement).toBe($('#outer-last'))

    state.innerOpen = true
    await settle()
    expect(document.activeElement).toBe($('#inner'))
    for (const [from, shift, to] of [
      ['#inner-last', false, '#inner-first'],
      ['#inner-first', true, '#inner-last'],
    ]) {
      $(from).focus()
      key($(from), { key: 'Tab', shiftKey: shift })
      expect(document.activeElement).toBe($(to))
    }
    $('#outer-first').focus()
    expect(document.activeElement).toBe($('#inner-last'))
    outside.remove()
  })

  it('returns focus on close to where it was when the frame opened, frame by frame', async () => {
    const opener = document.createElement('button')
    document.body.append(opener)
    opener.focus()
    const { state } = mount(Nested, { outerOpen: false })
    await settle()
    state.outerOpen = true
    await settle()
    expect(document.activeElement).toBe($('#outer'))
    $('#outer-last').focus()
    state.innerOpen = true
    await settle()
    expect(document.activeElement).toBe($('#inner'))
    state.innerOpen = false
    await settle()
    expect(document.activeElement).toBe($('#outer-last'))
    state.outerOpen = false
    await settle()
    expect(document.activeElement).toBe(opener)
    opener.remove()
  })

  it('keeps focus a dialog gives itself while opening', async () => {
    mount({ render: () => h(DialogFrame, { layer: 'dialog' }, () => h('input', { id: 'field', onVnodeMounted: ({ el }) => el.focus() })) })
    await settle()
    expect(document.activeElement).toBe($('#field'))
  })

  it.each([
    // case, props, Escape presses answered in order
    ['the inner frame only, then the outer once the inner is closed', { innerOpen: true }, ['inner']],
    ['the newest frame even below an exclusive older one', { innerOpen: true, outerExclusive: true }, ['inner']],
    ['nobody while the newest frame is not escapable', { innerOpen: true, innerEscapable: false }, []],
    ['the only open frame', {}, ['outer']],
  ])('Escape reaches %s', async (_, props, answered) => {
    const { state, events } = mount(Nested, props)
    await settle()
    key(window, { key: 'Escape' })
    expect(events.map(([name]) => name)).toEqual(answered)
    if (!state.innerOpen) return
    events.length = 0
    state.innerOpen = false
    await settle()
    key(window, { key: 'Escape' })
    expect(events.map(([name]) => name)).toEqual(['outer'])
  })

  it('holding the window makes the page beside it inert, not the root layers, brings back a focus that lands there, and lets go with the last hold', async () => {
    // The page as the root lays it out: the view, and the root's layers holding the locks.
    const page = document.createElement('main')
    const view = document.createElement('section')
    const composer = document.createElement('textarea')
    view.append(composer)
    const layers = document.createElement('div')
    layers.setAttribute('data-root-overlays', '')
    const above = document.createElement('button')
    const lockHost = document.createElement('div')
    const youthHost = document.createElement('div')
    layers.append(above, lockHost, youthHost)
    const ownInert = document.createElement('aside')
    ownInert.inert = true
    page.append(view, layers, ownInert)
    document.body.append(page)
    const Lock = (id) =>
      defineComponent({
        props: { open: { type: Boolean, default: true } },
        setup: (props) => () => h(DialogFrame, { open: props.open, holdsWindow: true, trap: false, id }, () => h('button', { id: `${id}-button` }, 'unlock')),
      })
    const lock = mount(Lock('lock'))
    lockHost.append(lock.root)
    const youth = mount(Lock('youth'))
    youthHost.append(youth.root)
    await settle()
    expect([view.inert, layers.inert, above.inert, ownInert.inert]).toEqual([true, false, false, true])

    composer.focus()
    expect(document.activeElement).not.toBe(composer)
    // Something of the page made while locked is not inert, but keeps no focus.
    const late = document.createElement('button')
    document.body.append(late)
    late.focus()
    expect(document.activeElement.id).toMatch(/^(lock|youth)$/)
    late.remove()
    above.focus()
    expect(document.activeElement).toBe(above)

    youth.state.open = false
    await settle()
    expect(view.inert).toBe(true)
    lock.state.open = false
    await settle()
    expect([view.inert, ownInert.inert]).toEqual([false, true])
    composer.focus()
    expect(document.activeElement).toBe(composer)
    page.remove()
  })

  it('makes the page beside a modal frame inert but its live regions, or only what a sheet covers, and lets go on close', async () => {
    const covered = document.createElement('section')
    covered.setAttribute('data-covered', '')
    const nav = document.createElement('nav')
    const live = document.createElement('div')
    live.setAttribute('aria-live', 'polite')
    document.body.append(live)
    // [props, inert: nav, covered, live]
    for (const [props, expected] of [
      [{}, [true, true, false]],
      [{ covers: '[data-covered]' }, [false, true, false]],
    ]) {
      const frame = mount({ render: () => h(DialogFrame, { layer: 'dialog', ...props }, () => h('button', 'ok')) })
      // Beside the mask, as the workspace lays out a sheet.
      frame.root.prepend(nav, covered)
      await settle()
      expect([nav.inert, covered.inert, live.inert]).toEqual(expected)
      unmountAll()
      await settle()
      expect([nav.inert, covered.inert, live.inert]).toEqual([false, false, false])
    }
    live.remove()
  })

  it("gives the focus back to a menu's opener when an item of it opened the frame, and to the frame when its content drops it", async () => {
    const opener = document.createElement('button')
    const menu = document.createElement('div')
    menu.setAttribute('role', 'menu')
    const item = document.createElement('button')
    menu.append(item)
    menu._rovingOpener = opener
    document.body.append(opener, menu)
    item.focus()
    const { state } = mount({
      props: { open: { type: Boolean, default: true }, step: { type: Number, default: 1 } },
      setup: (props) => () =>
        h(DialogFrame, { open: props.open, id: 'frame' }, () =>
          h('section', { id: 'card', tabindex: '-1', 'data-autofocus': '' }, props.step === 1 ? h('button', { id: 'step-one' }, 'next') : 'done'),
        ),
    })
    menu.remove()
    await settle()
    expect(document.activeElement.id).toBe('card')
    $('#step-one').focus()
    state.step = 2
    await settle()
    expect(document.activeElement.id).toBe('card')
    state.open = false
    await settle()
    expect(document.activeElement).toBe(opener)
    opener.remove()
  })

  it('reports a click on the mask itself, not on its content', async () => {
    const { events } = mount(Nested)
    await settle()
    $('#outer-card').click()
    $('#outer-first').click()
    expect(events).toEqual([])
    $('#outer').click()
    expect(events).toEqual([['mask']])
  })

  it('stacks nested frames by the layer table', async () => {
    mount(Nested, { innerOpen: true })
    await settle()
    const outer = Number($('#outer').style.zIndex)
    const inner = Number($('#inner').style.zIndex)
    expect([outer, inner]).toEqual([LAYERS.dialog, LAYERS.confirmDialog])
    expect(inner).toBeGreaterThan(outer)
    expect(() => layerIndex('nope')).toThrow('unknown layer "nope"')
  })

  it('lands the caller classes and scoped styles on the mask', async () => {
    mount(ScopedMaskFixture)
    await settle()
    const mask = $('[data-testid="fixture-mask"]')
    expect(mask.classList.contains('fixture-mask')).toBe(true)
    expect(mask.hasAttribute('data-esc-layer')).toBe(true)
    expect(getComputedStyle(mask).color).toBe('rgb(1, 2, 3)')
    expect(getComputedStyle(mask.querySelector('.fixture-body')).color).toBe('rgb(4, 5, 6)')
  })
})

describe('layer scale', () => {
  it('feeds every layer to the stylesheets as a custom property, in rising order', () => {
    const root = document.createElement('div')
    applyLayerScale(root)
    expect(layerVariable('contextMenu')).toBe('--layer-context-menu')
    const values = Object.keys(LAYERS).map((name) => Number(root.style.getPropertyValue(layerVariable(name))))
    expect(values).toEqual(Object.values(LAYERS))
    expect(values).toEqual([...values].sort((a, b) => a - b))
  })
})
