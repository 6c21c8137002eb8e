// Whether the user asked the system for less motion: animations then show their end state.
export const prefersReducedMotion = () => globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true
