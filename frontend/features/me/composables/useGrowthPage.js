// The level page: the growth data (shown data kept when a later load fails; errors only
// for loads that are not quiet), one refresh at a time, the check-in and the quiet
// reload whenever the document becomes visible.
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { DAILY_LOGIN_RULE } from '../../profile/index.js'
import { checkInButton, levelColour, levelShare, levelTitleOf, progressLine, taskGroups, weekStrip } from '../growth.js'

export const GrowthTexts = Object.freeze({ loadFailed: '成长数据加载失败', checkInFailed: '签到失败' })

/**
 * repository: meRepository (loadGrowth); checkIn(): resolves to the growth value awarded;
 * notify: toast; today(): the local Date.
 */
export function useGrowthPage({ repository, checkIn, notify, today = () => new Date() }) {
  const data = shallowRef(null) // { me, rules, ranges }
  const loading = ref(false)
  const error = ref('')
  const checking = ref(false)
  let running = null

  function load({ quiet = false } = {}) {
    if (running) return running
    loading.value = true
    running = (async () => {
      try {
        data.value = await repository.loadGrowth()
        error.value = ''
      } catch (failure) {
        const message = errorMessage(failure, GrowthTexts.loadFailed)
        if (!data.value) error.value = message
        else if (!quiet) notify.error(message)
      } finally {
        loading.value = false
        running = null
      }
    })()
    return running
  }

  const record = computed(() => data.value?.me ?? null)
  const rules = computed(() => data.value?.rules ?? [])
  const dailyRule = computed(() => rules.value.find((rule) => rule.ruleCode === DAILY_LOGIN_RULE) ?? null)
  const share = computed(() => (record.value ? levelShare(record.value) : 0))
  const colour = computed(() => levelColour(record.value?.userLevel ?? 1))
  const title = computed(() => (record.value ? levelTitleOf(data.value.ranges, record.value.userLevel) || record.value.levelTitle : ''))
  const progress = computed(() => (record.value ? progressLine(record.value, data.value.ranges) : null))
  const button = computed(() => checkInButton({ record: record.value, rules: rules.value, running: checking.value }))
  const streak = computed(() => record.value?.growthProgress[DAILY_LOGIN_RULE]?.streakDays ?? 0)
  const week = computed(() => weekStrip(today(), record.value?.growthProgress[DAILY_LOGIN_RULE]?.weekCheckedDates ?? [], dailyRule.value?.growthValue ?? 0))
  const groups = computed(() => (record.value ? taskGroups(rules.value, record.value) : []))

  async function runCheckIn() {
    if (button.value.disabled) return
    checking.value = true
    try {
      const awarded = await checkIn()
      await load({ quiet: true })
      notify.success(awarded > 0 ? `签到成功，成长值 +${awarded}` : '今日签到成长值已计入')
    } catch (failure) {
      notify.error(errorMessage(failure, GrowthTexts.checkInFailed))
    } finally {
      checking.value = false
    }
  }

  // "去完成" only explains where the task is done.
  const explain = (task) => notify.info(task.hint)

  return { data, loading, error, checking, record, rules, share, colour, title, progress, button, streak, week, groups, load, runCheckIn, explain }
}
