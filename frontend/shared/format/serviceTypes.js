// The two kinds of service as the business views label and colour them.

export const ServiceType = Object.freeze({ COACHING: 'COACHING', COMPANION: 'COMPANION' })

const SERVICE_TYPE_COLORS = Object.freeze({ COACHING: '#FF6B35', COMPANION: '#EC4899' })

function normalizedServiceType(type) {
  return String(type ?? '')
    .trim()
    .toUpperCase()
}

export function serviceTypeLabel(type) {
  return normalizedServiceType(type) === ServiceType.COMPANION ? '陪' : '练'
}

export const serviceTypeTag = serviceTypeLabel

export function serviceTypeColor(type) {
  return SERVICE_TYPE_COLORS[normalizedServiceType(type)] ?? SERVICE_TYPE_COLORS.COACHING
}
