// The request schemas' two common shapes: a closed object (no property beyond those
// named; none required unless listed) and a query that takes nothing.
export const object = (properties, required = []) => ({ type: 'object', required, properties, additionalProperties: false })
export const noQuery = object({})
