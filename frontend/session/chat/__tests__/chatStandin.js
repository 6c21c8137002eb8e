// The chat tests' stand-in: `useStandin` with the deployment's chat bootstrap configuration
// applied before each test, and chat clients that are signed out after it.
import { afterEach, beforeEach, expect } from 'vitest'
import { CLIENT_ID, WebSocket, useStandin } from '../../../test/standin.js'
import { applyChatBootstrapConfig, resetChatBootstrapConfig } from '../bootstrapConfig.js'
import { ImService } from '../imService.js'
import { loadChatSdk } from '../sdk/load.js'

export function useChatStandin() {
  const env = useStandin()
  const made = []
  beforeEach(async () => {
    const answer = await fetch(`${env.standin.origin}/app/setting/imConfig`, { headers: { clientid: CLIENT_ID } }).then((response) => response.json())
    expect(applyChatBootstrapConfig(answer.data)).toBe(true)
  })
  afterEach(async () => {
    for (const im of made.splice(0)) await im.logout()
    resetChatBootstrapConfig()
  })

  // A chat client with an SDK instance of its own (the page's loader makes one per page;
  // several windows live in this one process), not signed in yet. `options` replace the
  // defaults of a client without stored credentials.
  env.chatClient = (options = {}) => {
    const im = new ImService({
      loadSdk: async () => {
        const module = await loadChatSdk()
        return { ...module, create: module.createChatSdk }
      },
      sdkOptions: { socketUrl: `${env.standin.origin.replace(/^http/, 'ws')}/im/socket`, WebSocket },
      storage: { get: () => null },
      renewSessionCredentials: async () => false,
      debugLog: () => {},
      raiseEvent: () => {},
      ...options,
    })
    made.push(im)
    return im
  }
  return env
}
