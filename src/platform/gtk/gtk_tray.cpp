/*
 * Shows a status icon with a popup menu and turns GTK's signals into the events of the tray
 * interface. The factory checks the image, then the constructor sets up icon, menu and signal
 * handlers, which carry a raw pointer to the object. Button presses go straight to the event
 * callback, while menu choices go to a callback of their own. Hover starts with a tooltip query
 * and lives on in a timer that polls the pointer until it leaves the icon. The stored state
 * answers queries, and its tooltip doubles as the icon's title.
 */
#include "platform/gtk/gtk_tray.h"

#include <gtk/gtk.h>

#include <cmath>

namespace quillo::platform::gtk {
namespace {

// GtkStatusIcon and gtk_menu_popup are deprecated in GTK 3; the warnings stay off up to the
// matching END macro.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

constexpr guint kHoverPollMs = 100;

// Rows must be packed RGBA with no padding: a 16 x 16 image has a stride of 64 and needs 1024
// bytes. g_bytes_new copies the pixels and the pixbuf holds its own reference to that copy, so the
// image may go away afterwards. The caller owns the result.
GdkPixbuf* pixbuf_from(const RgbaImage& image) {
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

class GtkTray final : public Tray {
 public:
  // state_.tooltip must be set before apply_title(), which falls back to it, and the menu must
  // exist before "popup-menu" is connected.
  explicit GtkTray(TrayOptions options) : options_(std::move(options)) {
    state_.id = options_.id;
    state_.tooltip = options_.tooltip;
    state_.menu = options_.menu;
    icon_ = gtk_status_icon_new();
    set_image(options_.image);
    gtk_status_icon_set_tooltip_text(icon_, options_.tooltip.c_str());
    // Hover detection rests on this too: without a tooltip GTK sends no query, and Enter is
    // emitted from the query.
    gtk_status_icon_set_has_tooltip(icon_, TRUE);
    apply_title();
    gtk_status_icon_set_visible(icon_, TRUE);
    build_menu();
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
    g_signal_connect(icon_, "query-tooltip", G_CALLBACK(on_query_tooltip), this);
  }

  ~GtkTray() override {
    // The timer and the handlers hold this object as a raw pointer, so both go before the icon
    // does; a later poll would run on freed memory.
    if (hover_timer_) g_source_remove(hover_timer_);
    g_signal_handlers_disconnect_by_data(icon_, this);
    g_object_unref(icon_);
    if (menu_) gtk_widget_destroy(menu_);
  }

  const std::string& id() const override { return options_.id; }
  TrayState state() const override { return state_; }

  void set_image(const std::optional<RgbaImage>& image) override {
    state_.has_image = image.has_value();
    if (image) {
      // Remembered for the blank image: after a 22 x 22 icon, clearing the image puts up a
      // transparent 22 x 22 one.
      last_size_ = {image->width, image->height};
      GdkPixbuf* pixbuf = pixbuf_from(*image);
      gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
      g_object_unref(pixbuf);
      return;
    }
    // A blank image keeps the icon in its place.
    GdkPixbuf* blank = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(last_size_.first),
                                      static_cast<int>(last_size_.second));
    // Zero in all four channels, alpha included, makes every pixel fully transparent.
    gdk_pixbuf_fill(blank, 0);
    gtk_status_icon_set_from_pixbuf(icon_, blank);
    g_object_unref(blank);
  }

  void set_tooltip(const std::string& tooltip) override {
    state_.tooltip = tooltip;
    gtk_status_icon_set_tooltip_text(icon_, tooltip.c_str());
    // The title shows the tooltip while no title is set, so it has to follow each change.
    apply_title();
  }

  void set_title(const std::optional<std::string>& title) override {
    state_.title = title;
    apply_title();
  }

 private:
  // The status icon's title is the name the tray host and screen readers give the icon
  // (the icon window's _NET_WM_NAME); without a title of its own it is named by its
  // tooltip, so the unread count reaches them too.
  void apply_title() {
    gtk_status_icon_set_title(icon_, state_.title ? state_.title->c_str() : state_.tooltip.c_str());
  }

  // Called once, from the constructor. Each ordinary item carries a copy of its id, freed with the
  // widget; separators get neither id nor handler.
  void build_menu() {
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const MenuItem& item : options_.menu) {
      GtkWidget* widget =
          item.is_separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
      if (!item.is_separator()) {
        gtk_widget_set_sensitive(widget, item.enabled);
        g_object_set_data_full(G_OBJECT(widget), "quillo-item-id", g_strdup(item.id.c_str()), g_free);
        g_signal_connect(widget, "activate", G_CALLBACK(on_menu_item), this);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
    }
    gtk_widget_show_all(menu_);
  }

  // GTK answers in logical pixels: an icon at x 100 and 24 wide becomes x 200 and 48 wide at scale
  // 2. Without a screen the factor is 1.
  TrayRect geometry() const {
    GdkRectangle area{};
    GdkScreen* screen = nullptr;
    gtk_status_icon_get_geometry(icon_, &screen, &area, nullptr);
    // Physical pixels, as the page expects from the tray.
    const double scale =
        screen ? gdk_monitor_get_scale_factor(gdk_display_get_primary_monitor(gdk_screen_get_display(screen))) : 1;
    return {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
  }

  // The default button and state are only fillers for Enter, Move and Leave, which have no button
  // of their own.
  void emit(TrayEvent::Kind kind, TrayEvent::Button button = TrayEvent::Button::Left,
            TrayEvent::ButtonState state = TrayEvent::ButtonState::Up) {
    if (!options_.on_event) return;
    TrayEvent event{kind, button, state, geometry()};
    options_.on_event(event);
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    // Every button other than 2 and 3 counts as Left.
    const TrayEvent::Button button = event->button == 3   ? TrayEvent::Button::Right
                                     : event->button == 2 ? TrayEvent::Button::Middle
                                                          : TrayEvent::Button::Left;
    // GDK sends this in addition to the ordinary presses and releases, so a double click also
    // arrives as Click events.
    if (event->type == GDK_2BUTTON_PRESS) {
      tray->emit(TrayEvent::Kind::DoubleClick, button);
    } else if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
      tray->emit(TrayEvent::Kind::Click, button,
                 event->type == GDK_BUTTON_RELEASE ? TrayEvent::ButtonState::Up : TrayEvent::ButtonState::Down);
    }
    return FALSE;  // the status icon still opens its menu on a right click
  }

  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  }

  static void on_menu_item(GtkMenuItem* widget, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "quillo-item-id"));
    if (id && tray->options_.on_menu) tray->options_.on_menu(id);
  }

  static gboolean on_query_tooltip(GtkStatusIcon*, gint, gint, gboolean, GtkTooltip*, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    // GTK repeats the query while the pointer rests or moves on the icon; a running timer means
    // Enter was already sent.
    if (!tray->hover_timer_) {
      tray->emit(TrayEvent::Kind::Enter);
      tray->hover_timer_ = g_timeout_add(kHoverPollMs, on_hover_poll, tray);
    }
    return FALSE;  // the plain tooltip text still shows
  }

  static gboolean on_hover_poll(gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    GdkRectangle area{};
    gtk_status_icon_get_geometry(tray->icon_, nullptr, &area, nullptr);
    // Pointer and area are both in logical pixels here, unlike geometry(). The far edge is
    // outside: x 100 with width 24 covers 100 to 123.
    const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
    if (!inside) {
      // Returning G_SOURCE_REMOVE ends the source, so its id is cleared first: the destructor must
      // not remove it again, and the next query can start a new hover.
      tray->hover_timer_ = 0;
      tray->emit(TrayEvent::Kind::Leave);
      return G_SOURCE_REMOVE;
    }
    if (x != tray->last_pointer_.first || y != tray->last_pointer_.second) tray->emit(TrayEvent::Kind::Move);
    tray->last_pointer_ = {x, y};
    return G_SOURCE_CONTINUE;
  }

  TrayOptions options_;
  TrayState state_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  // Zero while no hover is in progress.
  guint hover_timer_ = 0;
  // Starts off the icon, so the first poll of the first hover normally reports a Move.
  std::pair<int, int> last_pointer_{-1, -1};
  // Size of the blank image when no image was ever set.
  std::pair<uint32_t, uint32_t> last_size_{16, 16};
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

Result<std::unique_ptr<Tray>> create_gtk_tray(TrayOptions options) {
  // pixbuf_from relies on this check, as it hands GDK a stride and height without looking at the
  // buffer. A 32 x 32 image must have exactly 4096 bytes. No image at all passes and gives a blank
  // icon.
  if (options.image && options.image->pixels.size() != size_t(options.image->width) * options.image->height * 4)
    return fail("tray image has the wrong size");
  return std::unique_ptr<Tray>(new GtkTray(std::move(options)));
}

}  // namespace quillo::platform::gtk
