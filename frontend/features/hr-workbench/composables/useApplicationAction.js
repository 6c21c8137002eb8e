// A staff action on an application: asked first (a plain question, or for an action that
// needs a reason the written reason), sent with the application's version, then the
// detail reloads quietly whatever came of it.
import { ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { logActionLabel } from '../hrRecords.js'

export const REASON_LIMIT = 500

// The question before an action: { kind: 'confirm' | 'input', prompt }.
export function applicationActionQuestion({ action, applicationNo, needsReason = false }) {
  const title = logActionLabel(action)
  if (needsReason) return { kind: 'input', prompt: { title, message: '请填写本次处理说明', placeholder: '输入具体原因，最多 500 字', maxLength: REASON_LIMIT } }
  return { kind: 'confirm', prompt: { title, message: `确定对申请 ${applicationNo} 执行此操作？` } }
}

/** repository ({ executeAction }), dialog ({ confirm, input }), notify ({ success, error }), reload(options). */
export function useApplicationAction({ repository, dialog, notify, reload }) {
  const busy = ref(false)

  // True when the server took it.
  async function run(application, { action, needsReason = false }) {
    if (busy.value || !application) return false
    const question = applicationActionQuestion({ action, applicationNo: application.applicationNo, needsReason })
    const answer = question.kind === 'input' ? await dialog.input(question.prompt) : await dialog.confirm(question.prompt)
    if (answer === null || answer === false || answer === undefined) return false
    const reason = question.kind === 'input' ? String(answer).trim() : ''
    busy.value = true
    try {
      await repository.executeAction(application.id, { action, version: application.version, ...(reason ? { reason } : {}) })
      notify.success('处理成功')
      return true
    } catch (failure) {
      if (!failure?.forbidden) notify.error(errorMessage(failure, '处理入驻申请失败'))
      return false
    } finally {
      busy.value = false
      void reload({ quiet: true })
    }
  }

  return { busy, run }
}
