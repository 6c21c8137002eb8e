// The account and security page: the user record (cached, then refreshed), the wallet
// status, the summary of what protects the account and the dialog open over it. Once the
// phone changed or a new sign-in was asked for, the page stops reloading.
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { isFundPasswordSet, kycStatusDetail, kycStatusLabel, securityAdvice, securityItems, securityLevel } from '../../security/index.js'
import { walletReady } from '../../../session/walletStatus.js'
import { phoneBindingLabel, phoneOfUser } from '../../../shared/format/phone.js'

export const SecurityDialogKind = Object.freeze({ phone: 'phone', loginPassword: 'login-password', fundPassword: 'fund-password', cancel: 'cancel' })
const USER_FAILED = '获取用户信息失败'

/**
 * The rows of the page, in groups. user: the record; status: the wallet status or null.
 * Each row: { key, title, subtitle, value, highlight, opens } where opens is a dialog kind
 * or an event name ("open-kyc", "open-wallet").
 */
export function securityGroups(user, status) {
  const phone = phoneOfUser(user)
  const fundSet = isFundPasswordSet(user)
  const wallet = status?.enabled === true ? status : null
  const money = [
    {
      key: 'fund-password',
      title: '资金密码',
      subtitle: '提现等资金操作时验证',
      value: fundSet ? '已设置' : '未设置',
      highlight: !fundSet,
      opens: SecurityDialogKind.fundPassword,
    },
  ]
  if (wallet) {
    money.push(
      {
        key: 'kyc',
        title: '实名认证',
        subtitle: kycStatusDetail(wallet),
        value: kycStatusLabel(wallet),
        highlight: wallet.kycState !== 'approved',
        opens: 'open-kyc',
      },
      {
        key: 'wallet',
        title: '我的钱包',
        subtitle: '金豆、充值、收益提现与账单',
        value: walletReady(wallet) ? '已开通' : '未开通',
        highlight: !walletReady(wallet),
        opens: 'open-wallet',
      },
    )
  }
  return [
    {
      title: '登录与验证',
      rows: [
        {
          key: 'phone',
          title: '手机号',
          subtitle: '用于登录、找回密码与安全验证',
          value: phoneBindingLabel(phone),
          highlight: !phone,
          opens: SecurityDialogKind.phone,
        },
        {
          key: 'login-password',
          title: '登录密码',
          subtitle: '设置后可用手机号加密码登录',
          value: '修改',
          highlight: false,
          opens: SecurityDialogKind.loginPassword,
        },
      ],
    },
    { title: '资金与身份', rows: money },
    {
      title: '账号',
      rows: [{ key: 'cancel', title: '注销账户', subtitle: '提交后进入审核，审核完成前可撤销', value: '', highlight: false, opens: SecurityDialogKind.cancel }],
    },
  ]
}

/**
 * cachedUser(): the cached record or null; refreshUser(): the fresh record (stored);
 * repository: accountSecurityRepository (loadWalletStatus).
 */
export function useAccountSecurity({ cachedUser, refreshUser, repository, notify }) {
  const user = shallowRef(cachedUser())
  const status = shallowRef(null)
  const dialog = ref(null)
  const refreshing = ref(false)
  const stopped = ref(false)

  const items = computed(() => securityItems(user.value, status.value))
  const level = computed(() => securityLevel(items.value))
  const advice = computed(() => securityAdvice(items.value))
  const groups = computed(() => securityGroups(user.value, status.value))
  const phone = computed(() => phoneOfUser(user.value))

  async function load() {
    if (stopped.value || refreshing.value) return
    refreshing.value = true
    try {
      const [fresh, wallet] = await Promise.allSettled([refreshUser(), repository.loadWalletStatus()])
      if (stopped.value) return
      if (fresh.status === 'fulfilled' && fresh.value) user.value = fresh.value
      else if (!user.value) notify.error(errorMessage(fresh.reason, USER_FAILED))
      if (wallet.status === 'fulfilled') status.value = wallet.value
    } finally {
      refreshing.value = false
    }
  }

  function closeDialog() {
    dialog.value = null
    void load()
  }

  // After these the old session is gone: nothing reloads any more.
  function phoneChanged(record) {
    stopped.value = true
    if (record && typeof record === 'object') user.value = { ...(user.value ?? {}), ...record }
  }

  function relogin() {
    stopped.value = true
    dialog.value = null
  }

  const onVisible = () => {
    if (!dialog.value) void load()
  }

  return { user, status, dialog, refreshing, stopped, items, level, advice, groups, phone, load, closeDialog, phoneChanged, relogin, onVisible }
}
