// The request schemas' two common shapes: a closed object (no property beyond those
// named; none required unless listed) and a query that takes nothing.
export const object = (properties, required = []) => ({ type: 'object', required, properties, additionalProperties: false })
export const noQuery = object({})

// A user as the chat and the market name them: account id, chat user id or provider id.
export const publicUserId = { type: 'string', pattern: '^[A-Za-z0-9_]{1,64}$' }
