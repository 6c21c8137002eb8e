export const cents = (value) => Math.round(value * 100)
