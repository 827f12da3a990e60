# launcher.py COMMAND...: a plain GTK window titled "Launcher" that stands in front of the
# application's window between the roads, and, when its button is clicked, starts COMMAND the way
# a desktop's launcher does: through its display's launch context, which asks the compositor
# (Wayland; it grants the token for the click) or takes the click's time (X11) for the startup
# token the new process finds in its environment.
import shlex
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk

command = " ".join(shlex.quote(a) for a in sys.argv[1:])


def launch(*_):
    info = Gio.AppInfo.create_from_commandline(command, "launched", Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
    context = Gdk.Display.get_default().get_app_launch_context()
    context.set_timestamp(Gtk.get_current_event_time() or Gdk.CURRENT_TIME)
    try:
        info.launch([], context)
        print("launched", flush=True)
    except GLib.Error as e:
        print("launch failed:", e.message, flush=True)


window = Gtk.Window(title="Launcher")
window.set_default_size(900, 600)
button = Gtk.Button(label="another window: click to launch")
# Only a click launches: keys typed while the launcher has the focus (meant for a menu that did not
# open) do nothing, and no focus ring comes and goes on the screenshots.
button.set_can_focus(False)
button.connect("clicked", launch)
window.add(button)
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *a: print("ready", flush=True))
window.connect("notify::is-active", lambda w, p: print("active" if w.is_active() else "inactive", flush=True))
window.show_all()
Gtk.main()
