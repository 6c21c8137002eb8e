// Attachments of chat messages: picking, preparing and the local preview URLs.
export * from './fileRules.js'
export * from './attachments.js'
export { imageCodec, jpegTargetSize, redrawOnPage, videoProbe } from './media.js'
export { createTrackedObjectUrl, hasTrackedObjectUrls, releaseObjectUrl, releaseUnreferencedObjectUrls, trackObjectUrl } from './objectUrls.js'
export { DOWNLOAD_URL_MISSING, buildAudioAsset, contentTypeOfName, downloadUrlAsFile, extensionOfContentType, saveFileToDisk } from './downloads.js'
