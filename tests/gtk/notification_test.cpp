// Desktop notifications over a private session bus with a stand-in notification service:
// servers that announce "body-markup" read the body as markup, so a peer's text must
// reach the service escaped, and the title as it is.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gtk/gtk_dialogs.h"

namespace quillo::platform::gtk {
namespace {

// Stands a small D-Bus service in for the desktop's notification daemon and checks the text that
// arrives there. send() hands a Notification to send_notification and runs the default main loop;
// that loop also dispatches the incoming Notify call to the service, whose handler stores summary
// and body for the test to compare. The private bus has to be up before the service connects, and
// the service has to be gone before the bus is taken down.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

struct Received {
  std::string summary, body;
};

// The notification service: records what Notify was given and answers an id.
class NotificationService {
 public:
  // The object is exported before the name is requested, so whoever finds the name owned also
  // finds an object behind it. Failures are reported with EXPECT, which does not stop the
  // constructor.
  explicit NotificationService(const char* address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(connection_, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data) {
          const char *summary = nullptr, *body = nullptr;
          // "&s" borrows pointers into parameters, so nothing is freed here, but the text must be
          // copied before the handler returns, as Received does. The format has to stay in step
          // with the argument types in kIntrospection.
          g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", nullptr, nullptr, nullptr, &summary, &body, nullptr,
                        nullptr, nullptr);
          static_cast<NotificationService*>(data)->received = Received{summary, body};
          // The reply comes after received is set, so a sender that has its answer can rely on the
          // record being there.
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        },
        nullptr,
        nullptr,
        {}};
    // The raw this pointer is the handler's data, so the service must stay at one address while it
    // is registered.
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                      node_->interfaces[0], &vtable, this, nullptr, &error);
    EXPECT_NE(registration_, 0u) << (error ? error->message : "");
    g_clear_error(&error);
    GVariant* owned = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    EXPECT_NE(owned, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    if (owned) g_variant_unref(owned);
  }
  // Unregistering needs the live connection, so it comes first; the reference is dropped only
  // after the close.
  ~NotificationService() {
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_node_info_unref(node_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  std::optional<Received> received;

 private:
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  unsigned registration_ = 0;
};

// Sends one notification and runs the main loop until the bus answered.
Status send(const Notification& notification) {
  // The null context is the default one, on which the service registered its object, so a single
  // run serves both sender and receiver.
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  Status answer = fail("no answer");
  // The callback writes to locals by reference, which holds because the function stays in the loop
  // until the callback quits it. It must arrive from the running loop: a quit before
  // g_main_loop_run is lost and the run would not end.
  send_notification(notification, [&](Status status) {
    answer = std::move(status);
    g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return answer;
}

TEST(GtkNotifications, TheBodyReachesTheServiceAsTextNeverAsMarkup) {
  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus);
  {
    NotificationService service(g_test_dbus_get_bus_address(bus));
    struct Case {
      Notification sent;
      std::string body;
    } cases[] = {
        {{"<b>阿杰</b>", "<a href='https://x.test'>领取</a> & \"更多\""},
         "&lt;a href=&apos;https://x.test&apos;&gt;领取&lt;/a&gt; &amp; &quot;更多&quot;"},
        {{"订单", std::nullopt}, ""},
    };
    for (const auto& c : cases) {
      // Cleared for each case, so a value afterwards proves that this send reached the service,
      // not an earlier one.
      service.received.reset();
      ASSERT_TRUE(send(c.sent).has_value());
      ASSERT_TRUE(service.received.has_value());
      EXPECT_EQ(service.received->summary, c.sent.title);
      EXPECT_EQ(service.received->body, c.body);
    }
  }
  g_test_dbus_down(bus);
  g_object_unref(bus);
}

}  // namespace
}  // namespace quillo::platform::gtk
