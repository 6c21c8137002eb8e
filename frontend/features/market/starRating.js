// The star rating's filled share of its width and its label.
const rated = (rating) => typeof rating === 'number' && Number.isFinite(rating)

export const starFill = (rating) => (rated(rating) ? Math.min(1, Math.max(0, rating / 5)) : 0)
export const starLabel = (rating) => (rated(rating) ? `评分 ${rating.toFixed(1)}` : '暂无评分')
