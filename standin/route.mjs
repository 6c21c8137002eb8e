// How an area declares a route: the name the admin API's failure switches and the API
// reference know it by, its request schemas, whether its body must come encrypted (it
// carries secrets) and whether it is for a signed-in account, which the pipeline then puts
// on the request as `request.account` before anything of the request is read.
export const route = (name, schema = {}, { encrypted = false, signedIn = true } = {}) => ({ config: { name, encrypted, signedIn }, schema })
