// The socket class of Node tests that drive the chat service (Node 20 has no global one).
export { WebSocket } from 'ws'
