// Premium ids: the store's pool of numbers with their level (S, A or B) and price in
// cents, and each account's purchases. A bought number leaves the pool; the number it
// replaced is recycled, never offered again.

const SEED_POOL = [
  ['888888', 'S', 888_800],
  ['666666', 'S', 666_600],
  ['520520', 'S', 520_000],
  ['100000', 'S', 999_900],
  ['168168', 'A', 168_800],
  ['123456', 'A', 128_800],
  ['112233', 'A', 66_600],
  ['778899', 'A', 58_800],
  ['202688', 'A', 36_600],
  ['5201314', 'A', 131_400],
  ['8008008', 'B', 8_800],
  ['1314520', 'B', 13_100],
  ['2468246', 'B', 6_600],
  ['3690369', 'B', 5_200],
  ['7777123', 'B', 9_900],
  ['9090909', 'B', 7_700],
  ['1231231', 'B', 5_800],
  ['4567456', 'B', 4_800],
  ['6060606', 'B', 6_000],
  ['1010101', 'B', 5_500],
  ['2020202', 'B', 5_500],
  ['3030303', 'B', 5_500],
]

export function createPremiumIdStore({ now }) {
  let pool = []
  const purchases = new Map() // account id (text) -> [purchase], oldest first
  let sequence = 0

  const store = {
    // Entries still for sale, in pool order.
    available: () => pool.filter((entry) => entry.soldTo === null),
    entry: (id) => pool.find((entry) => entry.id === id) ?? null,
    add(entries) {
      const added = entries.map(({ number, level, priceCents }) => ({ id: String(++sequence), number, level, priceCents, soldTo: null }))
      pool.push(...added)
      return added
    },
    purchases: (account) => purchases.get(String(account.id)) ?? [],
    // Marks the entry sold and records the purchase; the caller debited the price.
    sell(account, entry, oldNumber) {
      entry.soldTo = String(account.id)
      const record = { id: String(++sequence), number: entry.number, oldNumber, level: entry.level, priceCents: entry.priceCents, purchasedAt: now() }
      purchases.set(String(account.id), [...store.purchases(account), record])
      return record
    },
    clear() {
      pool = []
      purchases.clear()
      sequence = 0
      store.add(SEED_POOL.map(([number, level, priceCents]) => ({ number, level, priceCents })))
    },
  }
  store.clear()
  return store
}
