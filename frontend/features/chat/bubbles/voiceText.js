// Voice messages turned into text: the text kept in the message's local custom data
// under "voiceText", and the window event that asks a bubble to convert.
import { isPlainObject, parseJsonObject, text } from '../../../session/readers.js'

export const VOICE_TO_TEXT_REQUEST_EVENT = 'tovel-message-voice-to-text-request'

export const storedVoiceText = (message) => text(parseJsonObject(text(message?.localCustomData))?.voiceText)

// The local custom data with the text added; other members are kept.
export function withVoiceText(localCustomData, voiceText) {
  const data = parseJsonObject(text(localCustomData)) ?? {}
  return JSON.stringify({ ...(isPlainObject(data) ? data : {}), voiceText })
}

// Keeps the text on the record (and its SDK message) for as long as the page holds them.
export function storeVoiceText(message, voiceText) {
  const local = withVoiceText(message?.localCustomData, voiceText)
  if (isPlainObject(message)) message.localCustomData = local
  if (message?.sdkMessage && typeof message.sdkMessage === 'object') message.sdkMessage.localCustomData = local
  return local
}
