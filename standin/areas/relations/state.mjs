// Follow relations between marketplace accounts: who follows whom, blocks, close friends
// ("care", mutual follows only) and remarks, each held per acting account. Every change
// is mirrored into the chat service's own relation lists, so its blacklist check, friend
// remarks and relation pushes follow the marketplace.
import { Refusal } from '../../envelope.mjs'

export const REMARK_MAX = 32

const refused = (msg, code = 500) => new Refusal(code, msg)

export function createRelationStore({ accounts, chat }) {
  // account id (text) -> { following: Set, blocked: Set, care: Set, remarks: Map } of account ids
  const byAccount = new Map()
  const official = new Set()

  const key = (account) => String(account.id)
  const of = (id) => {
    let entry = byAccount.get(id)
    if (!entry) byAccount.set(id, (entry = { following: new Set(), blocked: new Set(), care: new Set(), remarks: new Map() }))
    return entry
  }

  // The other account of a request; never the caller.
  function target(actor, targetUserId) {
    const other = accounts.byKey(String(targetUserId))
    if (!other) throw refused('用户不存在')
    if (key(other) === key(actor)) throw refused('不能对自己操作')
    return other
  }

  const follows = (a, b) => byAccount.get(a)?.following.has(b) === true
  const mutual = (a, b) => follows(a, b) && follows(b, a)

  // The chat service's lists of both accounts, as the marketplace now holds them.
  function mirror(a, b) {
    const aim = accounts.byKey(a).imUserId
    const bim = accounts.byKey(b).imUserId
    chat.relation(aim, 'following', [bim], follows(a, b))
    chat.relation(bim, 'followers', [aim], follows(a, b))
    chat.relation(bim, 'following', [aim], follows(b, a))
    chat.relation(aim, 'followers', [bim], follows(b, a))
    chat.relation(aim, 'mutual', [bim], mutual(a, b))
    chat.relation(bim, 'mutual', [aim], mutual(a, b))
    chat.relation(aim, 'blacklist', [bim], of(a).blocked.has(b))
    chat.relation(bim, 'blacklist', [aim], of(b).blocked.has(a))
    chat.setRemark(aim, bim, of(a).remarks.get(b) ?? '')
  }

  // Care needs a mutual follow; a follow that ends takes it away on both sides.
  function dropLostCare(a, b) {
    if (mutual(a, b)) return
    of(a).care.delete(b)
    of(b).care.delete(a)
  }

  function record(viewer, other) {
    const v = key(viewer)
    const o = key(other)
    return {
      userId: o,
      imUserId: other.imUserId,
      username: other.username,
      nickname: other.nickname,
      avatar: other.avatar ?? '',
      following: follows(v, o),
      followedBy: follows(o, v),
      mutual: mutual(v, o),
      blocked: of(v).blocked.has(o),
      remark: of(v).remarks.get(o) ?? '',
      care: of(v).care.has(o),
      official: official.has(o),
    }
  }

  return {
    follow(actor, targetUserId) {
      const other = target(actor, targetUserId)
      if (of(key(other)).blocked.has(key(actor))) throw refused('对方已将你拉黑，无法关注')
      if (of(key(actor)).blocked.has(key(other))) throw refused('请先将对方移出黑名单')
      of(key(actor)).following.add(key(other))
      mirror(key(actor), key(other))
      return record(actor, other)
    },
    unfollow(actor, targetUserId) {
      const other = target(actor, targetUserId)
      of(key(actor)).following.delete(key(other))
      dropLostCare(key(actor), key(other))
      mirror(key(actor), key(other))
      return record(actor, other)
    },
    // A block ends the follows both ways.
    block(actor, targetUserId) {
      const other = target(actor, targetUserId)
      const [a, b] = [key(actor), key(other)]
      of(a).blocked.add(b)
      of(a).following.delete(b)
      of(b).following.delete(a)
      dropLostCare(a, b)
      mirror(a, b)
      return record(actor, other)
    },
    unblock(actor, targetUserId) {
      const other = target(actor, targetUserId)
      of(key(actor)).blocked.delete(key(other))
      mirror(key(actor), key(other))
      return record(actor, other)
    },
    setCare(actor, targetUserId, care) {
      const other = target(actor, targetUserId)
      if (care && !mutual(key(actor), key(other))) throw refused('互相关注后才能设为密友')
      if (care) of(key(actor)).care.add(key(other))
      else of(key(actor)).care.delete(key(other))
      return record(actor, other)
    },
    setRemark(actor, targetUserId, remark) {
      const other = target(actor, targetUserId)
      const text = remark.trim()
      if ([...text].length > REMARK_MAX) throw refused(`备注最多 ${REMARK_MAX} 个字`)
      if (text) of(key(actor)).remarks.set(key(other), text)
      else of(key(actor)).remarks.delete(key(other))
      mirror(key(actor), key(other))
      return record(actor, other)
    },
    // Records of the given chat users; unknown ids are left out.
    overlay(viewer, imUserIds) {
      return [...new Set(imUserIds)]
        .map((id) => accounts.list().find((account) => account.imUserId === id))
        .filter((other) => other && key(other) !== key(viewer))
        .map((other) => record(viewer, other))
    },
    // The viewer's relations of one kind ("following", "followers", "mutual", "blacklist").
    list(viewer, kind) {
      const v = key(viewer)
      const others = accounts.list().filter((other) => key(other) !== v)
      const keep = {
        following: (o) => follows(v, key(o)),
        followers: (o) => follows(key(o), v),
        mutual: (o) => mutual(v, key(o)),
        blacklist: (o) => of(v).blocked.has(key(o)),
      }[kind]
      return others.filter(keep).map((other) => record(viewer, other))
    },
    setOfficial(account, on) {
      if (on) official.add(key(account))
      else official.delete(key(account))
    },
    clear() {
      byAccount.clear()
      official.clear()
    },
  }
}

// What a fresh stand-in holds, so that each of the list's badges shows on some seeded
// account: demo and demo2 follow each other (demo2 is demo's close friend), demo follows
// provider back under a remark, demo2 and provider are VIPs, staff has demo's
// consultation waiting, two announcements are out, and provider's group has demo2's join
// request pending.
export function seedRelations({ accounts, relations, listBadges, chat, quotes }) {
  const [demo, demo2, provider, staff] = ['demo', 'demo2', 'provider', 'staff'].map(accounts.byUsername)
  if (!demo || !demo2 || !provider || !staff) return
  const id = (account) => String(account.id)
  relations.follow(demo, id(demo2))
  relations.follow(demo2, id(demo))
  relations.setCare(demo, id(demo2), true)
  relations.follow(demo, id(provider))
  relations.follow(provider, id(demo))
  relations.setRemark(demo, id(provider), '阿杰教练')
  listBadges.setVip(demo2, 3)
  listBadges.setVip(provider, 6)
  // A consultation of the demo player waits for the seeded staff member.
  quotes.placeConsultation({ buyer: demo, issuer: staff, id: '7001' })
  listBadges.setAnnouncements([
    { id: '501', title: '春季赛事活动开启', publishTime: '2026-03-01 10:00:00', contentHtml: '<p>春季赛事活动今日开启，参与即可领取限定头像框。</p>' },
    { id: '500', title: '平台服务规则调整说明', publishTime: '2026-02-20 09:30:00', contentHtml: '<p>服务规则已更新，请各位大神留意。</p>' },
  ])
  const group = chat.createGroup({ groupID: '@TGS#seedgroup', name: '巅峰陪练交流群', type: 'Public', ownerID: provider.imUserId })
  chat.applyToGroup(demo2.imUserId, group.groupID, '想一起上分')
}
