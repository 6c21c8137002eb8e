// The name of a membership level on the profile card. The "me" area owns the membership
// configuration and plugs its lookup in at start-up (it imports this area, so this area
// cannot import it); until then a level has no name and the card leaves it out.
let lookup = null

export const membershipLevelNames = {
  // name(level) -> Promise of the level's name
  provide(name) {
    lookup = typeof name === 'function' ? name : null
  },
  name: (level) => (lookup ? lookup(level) : Promise.resolve('')),
}
