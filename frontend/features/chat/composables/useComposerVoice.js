/*
 * The composer's voice panel: text | voiceIdle | voiceRecording | voiceReady. Opening asks
 * for the microphone; Space (outside text fields) starts and stops a recording; a
 * recording that reaches its limit is sent at once; leaving the window drops a running one.
 */
import { computed, onScopeDispose, ref, shallowRef } from 'vue'
import { toast } from '../../../app/ui/toast.js'
import { deviceCatalog, mediaPermissions } from '../../media/index.js'
import { EDIT_REFUSALS } from '../composer/sendPipeline.js'
import { createVoiceRecorder } from '../composer/voiceRecorder.js'

const TICK_MS = 250

/**
 * `conversation()` and `editing()` read the composer's props, `inactive` is its computed
 * value; `sendAudio(conversation, clip)` sends; `onOpen()` closes what the panel replaces.
 */
export function useComposerVoice({ conversation, editing, inactive, sendAudio, onOpen }) {
  const mode = ref('text')
  const voiceSeconds = ref(0)
  const voiceClip = shallowRef(null)
  const voiceMode = computed(() => mode.value !== 'text')
  let voiceTicker = null

  const recorder = createVoiceRecorder({
    microphoneId: () => {
      const id = deviceCatalog.effectiveRecordingMicrophone()
      return id && id !== 'default' ? id : ''
    },
    onLimit: (clip, error) => {
      stopTicker()
      if (clip) sendVoice(clip)
      else {
        mode.value = 'voiceIdle'
        toast.error(error?.message || '录音失败，请重试')
      }
    },
  })

  function stopTicker() {
    clearInterval(voiceTicker)
    voiceTicker = null
  }

  async function toggleVoicePanel() {
    if (inactive.value) return
    if (voiceMode.value) return closeVoice()
    if (editing()) {
      toast.warning(EDIT_REFUSALS.audio)
      return
    }
    const answer = await mediaPermissions.requestMediaPermission('microphone')
    if (!answer?.granted) {
      toast.error(answer?.message || '需要麦克风权限')
      return
    }
    onOpen()
    mode.value = 'voiceIdle'
  }

  async function toggleRecording() {
    if (mode.value === 'voiceIdle') {
      try {
        await recorder.start()
      } catch (error) {
        toast.error(error?.message || '录音失败，请重试')
        return
      }
      mode.value = 'voiceRecording'
      voiceSeconds.value = 0
      voiceTicker = setInterval(() => (voiceSeconds.value = Math.floor(recorder.elapsedMs() / 1000)), TICK_MS)
    } else if (mode.value === 'voiceRecording') {
      stopTicker()
      try {
        voiceClip.value = await recorder.stop()
        voiceSeconds.value = voiceClip.value.durationSeconds
        mode.value = 'voiceReady'
      } catch (error) {
        mode.value = 'voiceIdle'
        toast.error(error?.message || '录音结束失败')
      }
    }
  }

  function rerecord() {
    voiceClip.value = null
    voiceSeconds.value = 0
    mode.value = 'voiceIdle'
  }

  async function sendVoice(clip = voiceClip.value) {
    const target = conversation()
    if (!target || !clip) return
    voiceClip.value = null
    voiceSeconds.value = 0
    mode.value = 'voiceIdle'
    await sendAudio(target, clip)
  }

  function closeVoice() {
    stopTicker()
    recorder.cancel()
    voiceClip.value = null
    mode.value = 'text'
  }

  function onWindowKeydown(event) {
    if (!voiceMode.value || event.code !== 'Space' || event.repeat || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return
    if (mode.value === 'voiceReady') return
    const target = event.target
    if (target?.closest?.('input, textarea, [contenteditable="true"]')) return
    event.preventDefault()
    toggleRecording()
  }

  // A recording only runs while the user is here.
  function dropRecording() {
    if (mode.value !== 'voiceRecording') return
    stopTicker()
    recorder.cancel()
    mode.value = 'voiceIdle'
  }

  onScopeDispose(() => {
    recorder.cancel()
    stopTicker()
  })

  return { mode, voiceMode, voiceSeconds, toggleVoicePanel, toggleRecording, rerecord, sendVoice, closeVoice, onWindowKeydown, dropRecording }
}
