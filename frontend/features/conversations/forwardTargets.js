// The forward dialog's contacts and groups as targets, and the contact search over them.
import { text } from '../../api/envelope.js'

// Mutual follows with a chat id: "C2C<id>", titled by remark, else name.
export function contactTargets(friends) {
  return (friends ?? [])
    .filter((friend) => text(friend?.imUserId))
    .map((friend) => ({
      id: `C2C${text(friend.imUserId)}`,
      kind: 'c2c',
      title: text(friend.remark) || text(friend.nickname) || '联系人',
      avatar: text(friend.avatar),
      subtitle: text(friend.signature) || '联系人',
      userId: text(friend.imUserId),
    }))
}

// Joined groups: "GROUP<id>", with the member count when known.
export function groupTargets(groups) {
  return (groups ?? [])
    .filter((group) => text(group?.groupID))
    .map((group) => {
      const members = Number(group.memberCount) || 0
      return {
        id: `GROUP${text(group.groupID)}`,
        kind: 'group',
        title: text(group.name) || '群聊',
        avatar: text(group.avatar),
        subtitle: members > 0 ? `${members} 人` : '已加入群聊',
        userId: '',
      }
    })
}

// Contacts whose title, subtitle or user id hold the trimmed, lower-cased keyword; a
// blank keyword finds nothing.
export function searchContacts(contacts, keyword) {
  const word = text(keyword).toLowerCase()
  if (!word) return []
  return contacts.filter((target) => [target.title, target.subtitle, target.userId].some((field) => field.toLowerCase().includes(word)))
}
