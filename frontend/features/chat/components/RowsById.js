/*
 * A keyed list of rows, each memoised by its key: a row renders again only when the array
 * `memo(key)` gives for it changes (any entry, by identity). `v-memo` in a `v-for` caches by
 * position, so rows put in front of the list (an older page) would re-render every row after
 * them. The default slot gets `{ item }` and renders one keyed element.
 */
import { Fragment, defineComponent, h } from 'vue'

const sameMemo = (previous, memo) => previous.length === memo.length && previous.every((entry, i) => Object.is(entry, memo[i]))

export default defineComponent({
  name: 'RowsById',
  props: {
    items: { type: Array, required: true },
    keyField: { type: String, required: true },
    memo: { type: Function, required: true },
  },
  setup(props, { slots }) {
    let cache = new Map()
    return () => {
      const next = new Map()
      const rows = props.items.map((item) => {
        const key = item[props.keyField]
        const memo = props.memo(key)
        const cached = cache.get(key)
        // A cached row taken out of the page has lost its element: it renders afresh.
        let row = cached?.el && sameMemo(cached.memo, memo) ? cached : null
        if (!row) {
          row = slots.default({ item })[0]
          // The renderer reuses a vnode that carries a memo instead of cloning it.
          row.memo = memo
        }
        next.set(key, row)
        return row
      })
      cache = next
      return h(Fragment, null, rows)
    }
  },
})
