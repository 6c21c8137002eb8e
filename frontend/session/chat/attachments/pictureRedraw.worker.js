// The worker side of pictureRedraw.js: one picture at a time, answered under its job id.
import { redrawAnswer } from './pictureRedrawJob.js'

self.onmessage = async ({ data }) => {
  self.postMessage(await redrawAnswer(data, self, (message) => self.postMessage(message)))
}
