// Custom message payloads: what travels in a custom element's data, and its readers.
export * from './envelope.js'
export * from './businessCards.js'
export * from './clientCards.js'
export * from './wallet.js'
export * from './signals.js'
export * from './emoji.js'
