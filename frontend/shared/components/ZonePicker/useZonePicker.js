// Zone choice: one id (radio) or a list in zone order (multiple); disabled ids never
// change, and "全部" chooses every enabled zone or clears a full choice.
export function chosenIds(modelValue) {
  if (Array.isArray(modelValue)) return modelValue.map(String)
  return modelValue === null || modelValue === undefined || modelValue === '' ? [] : [String(modelValue)]
}

export function enabledZoneIds(zones, disabledIds = []) {
  const disabled = new Set(disabledIds.map(String))
  return zones.map((zone) => String(zone.id)).filter((id) => !disabled.has(id))
}

// The ids after pressing `id` in multiple mode, in zone order.
export function toggleZone(zones, modelValue, id) {
  const chosen = new Set(chosenIds(modelValue))
  if (chosen.has(String(id))) chosen.delete(String(id))
  else chosen.add(String(id))
  return zones.map((zone) => String(zone.id)).filter((zoneId) => chosen.has(zoneId))
}

export function allChosen(zones, modelValue, disabledIds = []) {
  const enabled = enabledZoneIds(zones, disabledIds)
  const chosen = new Set(chosenIds(modelValue))
  return enabled.length > 0 && enabled.every((id) => chosen.has(id))
}

// "全部": every enabled zone, or none when all of them are chosen already.
export function pressAll(zones, modelValue, disabledIds = []) {
  return allChosen(zones, modelValue, disabledIds) ? [] : enabledZoneIds(zones, disabledIds)
}
