// The request schemas' common shapes: a closed object (no property beyond those named;
// none required unless listed) and a query that takes nothing.
export const object = (properties, required = []) => ({ type: 'object', required, properties, additionalProperties: false })
export const noQuery = object({})

// Atoms every area shares, registered once on the server (registerAtoms) and used by
// reference, so one record id reads the same everywhere. Ids are the positive integers
// the server hands out, as digit text: above 2^53 on purpose, so never a JSON number.
const ATOMS = {
  id: { type: 'string', pattern: '^[1-9][0-9]{0,19}$' },
  // A user as the chat and the market name them: account id, chat user id or provider id.
  publicUserId: { type: 'string', pattern: '^[A-Za-z0-9_]{1,64}$' },
  // What a client sends with a money move so a retry is taken once.
  requestId: { type: 'string', minLength: 1, maxLength: 64, pattern: '^[A-Za-z0-9_.:-]+$' },
  idParams: { type: 'object', required: ['id'], properties: { id: { $ref: 'id#' } }, additionalProperties: false },
}

export function registerAtoms(app) {
  for (const [$id, schema] of Object.entries(ATOMS)) app.addSchema({ $id, ...schema })
}

const ref = ($id) => ({ $ref: `${$id}#` })
export const recordId = ref('id')
export const publicUserId = ref('publicUserId')
export const requestId = ref('requestId')
// The path of a route on one record: "/:id".
export const idParams = ref('idParams')
