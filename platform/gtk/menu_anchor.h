#pragma once
// A menu opened at a point of the screen on Wayland, where a client places nothing outside its
// own surfaces. Compositors that offer the layer shell (sway and the other wlroots compositors)
// let a client put a surface of its own on an output's overlay layer, at a distance from the
// output's edges: the anchor is such a surface, transparent, one point square and deaf to the
// pointer, at the point; the menu opens as its popup, which the compositor keeps on the output,
// and the anchor takes the keyboard while the menu shows, so that the menu's keys and Escape
// work. The anchor goes away once the menu has closed and what was chosen in it has run.
#include <gtk/gtk.h>

namespace dralmik::gtk {

class MenuAnchor {
public:
    // Whether menus can open at a point here: a Wayland compositor with the layer shell.
    static bool available();
    // Opens `menu` (a GtkMenu) with its top left corner at x, y of the compositor's layout, the
    // coordinates a tray host gives, on the output there; a menu still open from an earlier
    // call closes first.
    static void popUp(GtkWidget* menu, int x, int y);
};

}  // namespace dralmik::gtk
