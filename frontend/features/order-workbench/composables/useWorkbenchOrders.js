// The orders tab: the summary and a page loaded together (only the newest load applies),
// the filter and the page, and one row action at a time (publish, freeze, unfreeze) with
// its question, toast and quiet reload.
import { computed, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { WORKBENCH_FILTERS, WORKBENCH_PAGE_SIZE } from '../workbenchRecords.js'

export const RowAction = Object.freeze({ publish: 'publish', freeze: 'freeze', unfreeze: 'unfreeze' })

// What each action asks, calls and says afterwards.
export const ACTION_TEXTS = Object.freeze({
  publish: {
    ask: (order) => ({
      title: '发布到接单大厅',
      message: `发布后订单会推送给符合条件的大神抢单。\n订单号 ${order.orderNo}`,
      confirmText: '确定发布',
    }),
    done: '已发布到接单大厅',
  },
  freeze: {
    ask: () => ({ title: '冻结订单', placeholder: '请说明冻结原因（例如：买家反馈账号异常，需核查）', confirmText: '确定冻结', maxLength: 500, danger: true }),
    done: '已冻结，自动确认已暂停',
  },
  unfreeze: {
    ask: () => ({ title: '解除冻结', placeholder: '请说明解冻原因（例如：已核实无误，恢复流转）', confirmText: '确定解冻', maxLength: 500 }),
    done: '已解冻，自动流转恢复',
  },
})

/**
 * repository: the workbench repository; dialog: { confirm(options), input(options) }
 * (useWorkbenchDialog); notify: { success, error }; afterAction(order): the open detail reloads.
 */
export function useWorkbenchOrders({ repository, dialog, notify, afterAction = () => {} }) {
  const filter = ref(WORKBENCH_FILTERS[0].key)
  const acting = ref('')

  const status = computed(() => WORKBENCH_FILTERS.find((entry) => entry.key === filter.value)?.status ?? '')
  const paged = usePagedList({
    loadPage: async (pageNum) => {
      const [summary, page] = await Promise.all([repository.summary(), repository.orders({ pageNum, status: status.value })])
      return { ...page, summary }
    },
    pageSize: WORKBENCH_PAGE_SIZE,
    numbered: true,
  })
  const { rows, total, loading, page: pageNum, pageCount: pages } = paged
  const summary = computed(() => paged.lastPage.value?.summary ?? null)
  const loaded = computed(() => paged.lastPage.value !== null)
  // A refusal shows through the workbench's own notice.
  const error = computed(() => {
    const failure = paged.error.value
    return failure && !failure.forbidden ? errorMessage(failure, '获取待办订单失败') : ''
  })

  // quiet: no loading state, and a failure keeps what is shown.
  const load = (options) => paged.reload(options).catch(() => false)

  function setFilter(key) {
    if (key === filter.value) return
    filter.value = key
    return paged.goTo(1).catch(() => false)
  }

  function goPage(next) {
    const page = Math.min(Math.max(1, next), pages.value)
    if (page === pageNum.value) return
    return paged.goTo(page).catch(() => false)
  }

  async function run(order, action) {
    if (acting.value) return false
    const texts = ACTION_TEXTS[action]
    const answer = action === RowAction.publish ? await dialog.confirm(texts.ask(order)) : await dialog.input(texts.ask(order))
    if (!answer) return false
    acting.value = order.id
    try {
      if (action === RowAction.publish) await repository.publish(order.id)
      else await repository[action](order.id, answer)
      notify.success(texts.done)
      afterAction(order)
      void load({ quiet: true })
      return true
    } catch (failure) {
      if (!failure?.forbidden) notify.error(errorMessage(failure, '操作失败'))
      void load({ quiet: true })
      return false
    } finally {
      acting.value = ''
    }
  }

  return { filter, pageNum, pages, summary, rows, total, loading, loaded, error, acting, load, setFilter, goPage, run }
}
