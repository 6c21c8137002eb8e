/*
 * STUB: placeholder for the account directory, which another branch builds in full.
 * The merge replaces this file; nothing here is meant to stay.
 */

// Adds or refreshes the active account's entry from the server's user record.
export function recordCurrentAccount() {}

export function clearAccountDirectory() {}
