/*
 * How the chat client reaches the SDK layer: each part is a chunk of its own, fetched on
 * first use and kept for the rest of the page.
 */
let sdkModule = null
let uploadPluginModule = null

export function loadChatSdk() {
  sdkModule ??= import('./index.js').catch((error) => {
    sdkModule = null
    throw error
  })
  return sdkModule
}

// The plug-in to register under "tim-upload-plugin".
export function loadUploadPlugin() {
  uploadPluginModule ??= import('./uploadPlugin.js')
    .then((module) => module.default)
    .catch((error) => {
      uploadPluginModule = null
      throw error
    })
  return uploadPluginModule
}
