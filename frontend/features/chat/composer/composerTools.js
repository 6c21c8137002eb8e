// Tools other areas add to a one-to-one chat's toolbar (the orders area's provider tools),
// registered through the areas' registry so the chat never imports those areas. Each is a
// lazy component taking `peerId`, `peerName`, `peerAvatar` and `disabled`.
import { defineAsyncComponent, markRaw, shallowRef } from 'vue'

export const composerTools = shallowRef([])

export function registerComposerTools(load) {
  composerTools.value = [...composerTools.value, markRaw(defineAsyncComponent(load))]
}
