#include "platform/gtk/menu_anchor.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

#include <algorithm>
#include <utility>

namespace dralmik::gtk {
namespace {

// The one anchor on the screen, with the menu open from it. Main thread only.
struct Anchor {
    GtkWidget* window = nullptr;
    GtkWidget* menu = nullptr;
    gulong closedHandler = 0;
    guint opening = 0;   // the menu opens at this turn of the loop
    guint teardown = 0;  // the anchor goes at this one
};
Anchor anchor;

void tearDown() {
    if (anchor.opening) g_source_remove(std::exchange(anchor.opening, 0));
    if (anchor.teardown) g_source_remove(std::exchange(anchor.teardown, 0));
    if (anchor.menu) {
        if (anchor.closedHandler) g_signal_handler_disconnect(anchor.menu, std::exchange(anchor.closedHandler, 0));
        if (gtk_widget_get_visible(anchor.menu)) gtk_menu_popdown(GTK_MENU(anchor.menu));
        g_object_unref(std::exchange(anchor.menu, nullptr));
    }
    if (anchor.window) gtk_widget_destroy(std::exchange(anchor.window, nullptr));
}

// The menu has closed: chosen, dismissed with Escape or a click elsewhere, or taken away by the
// compositor. What was chosen runs after this signal, while the anchor still has the keyboard:
// an item that brings a window forward asks the compositor with the anchor's focus and the
// user's last input there. The anchor goes at the next turn of the loop.
void onMenuClosed(GtkMenuShell*, gpointer) {
    if (!anchor.teardown) {
        anchor.teardown = g_idle_add(+[](gpointer) -> gboolean {
            anchor.teardown = 0;
            tearDown();
            return G_SOURCE_REMOVE;
        }, nullptr);
    }
}

// The anchor is on the screen: the menu opens from its one point, down and to the right, and
// where the output has no room that way the compositor flips or slides it. It opens after the
// map event, which the menu would otherwise take for the click that opened it.
gboolean onAnchorMapped(GtkWidget* window, GdkEvent*, gpointer) {
    if (window != anchor.window || anchor.opening || anchor.closedHandler) return FALSE;
    anchor.opening = g_idle_add(+[](gpointer) -> gboolean {
        anchor.opening = 0;
        anchor.closedHandler = g_signal_connect(anchor.menu, "deactivate", G_CALLBACK(onMenuClosed), nullptr);
        // The click was the tray host's: the menu is given one on the anchor, from the seat's
        // pointer, to take its grab with.
        GdkWindow* window = gtk_widget_get_window(anchor.window);
        GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
        click->button.window = GDK_WINDOW(g_object_ref(window));
        click->button.button = GDK_BUTTON_SECONDARY;
        click->button.time = GDK_CURRENT_TIME;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
        if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_event_set_device(click, pointer);
        const GdkRectangle point{0, 0, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(anchor.menu), window, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                               click);
        gdk_event_free(click);
        // A menu that could not open leaves no anchor behind.
        if (!gtk_widget_get_visible(anchor.menu)) onMenuClosed(nullptr, nullptr);
        return G_SOURCE_REMOVE;
    }, nullptr);
    return FALSE;
}

}  // namespace

bool MenuAnchor::available() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_WAYLAND_DISPLAY(display) && gtk_layer_is_supported();
}

void MenuAnchor::popUp(GtkWidget* menu, int x, int y) {
    tearDown();
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (!monitor) return;
    GdkRectangle output;
    gdk_monitor_get_geometry(monitor, &output);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window);
    gtk_layer_init_for_window(w);
    gtk_layer_set_namespace(w, "menu");
    gtk_layer_set_layer(w, GTK_LAYER_SHELL_LAYER_OVERLAY);
    gtk_layer_set_monitor(w, monitor);
    // Placed from the output's top left corner, as the point is, and not moved out of the way of
    // panels: the point is usually on one.
    gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_margin(w, GTK_LAYER_SHELL_EDGE_LEFT, std::max(0, x - output.x));
    gtk_layer_set_margin(w, GTK_LAYER_SHELL_EDGE_TOP, std::max(0, y - output.y));
    gtk_layer_set_exclusive_zone(w, -1);
    gtk_layer_set_keyboard_mode(w, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    // Nothing of it shows, and the pointer passes through it.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_set_size_request(window, 1, 1);
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                         cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                         cairo_paint(cr);
                         return TRUE;
                     }),
                     nullptr);
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, none);
    cairo_region_destroy(none);
    g_signal_connect(window, "map-event", G_CALLBACK(onAnchorMapped), nullptr);
    anchor.window = window;
    anchor.menu = GTK_WIDGET(g_object_ref(menu));
    gtk_widget_show(window);
}

}  // namespace dralmik::gtk
