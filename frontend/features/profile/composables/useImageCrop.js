// A picked local image on its way to the crop dialog: `crop.url` is an object URL of the
// file, revoked when the dialog closes or the component goes.
import { onBeforeUnmount, reactive } from 'vue'

export function useImageCrop() {
  const crop = reactive({ visible: false, url: '' })

  // The file input's change handler; a file that is not an image is ignored.
  function openCrop(event) {
    const [file] = event.target.files ?? []
    event.target.value = ''
    if (!file || !file.type.startsWith('image/')) return
    crop.url = URL.createObjectURL(file)
    crop.visible = true
  }

  function closeCrop() {
    crop.visible = false
    if (crop.url) URL.revokeObjectURL(crop.url)
    crop.url = ''
  }

  onBeforeUnmount(() => {
    if (crop.url) URL.revokeObjectURL(crop.url)
  })

  return { crop, openCrop, closeCrop }
}
