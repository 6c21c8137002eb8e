// The switch needs the sign-in and chat services; they load with its first use.
const switching = () => import('./switching.js')

// switchToStoredAccount(targetId, previousId = the active account)
export const switchToStoredAccount = async (...args) => (await switching()).switchToStoredAccount(...args)
export const prepareAdditionalLogin = async () => (await switching()).prepareAdditionalLogin()
