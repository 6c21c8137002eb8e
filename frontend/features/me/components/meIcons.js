// The lucide icon of each "me" entry.
import { BadgeCheck, Crown, Gem, Link2, Megaphone, MessageSquareText, Flag, Rocket, ShieldCheck, Shirt, ShoppingBag, TrendingUp, Wallet } from 'lucide-vue-next'
import { MeEntry } from '../meEntries.js'

export const ENTRY_ICONS = Object.freeze({
  [MeEntry.orders]: ShoppingBag,
  [MeEntry.wallet]: Wallet,
  [MeEntry.member]: Crown,
  [MeEntry.decor]: Shirt,
  [MeEntry.growth]: TrendingUp,
  [MeEntry.premiumId]: Gem,
  [MeEntry.referral]: Megaphone,
  [MeEntry.bindOrder]: Link2,
  [MeEntry.kyc]: BadgeCheck,
  [MeEntry.security]: ShieldCheck,
  [MeEntry.reports]: Flag,
  [MeEntry.feedback]: MessageSquareText,
  [MeEntry.onboarding]: Rocket,
})
