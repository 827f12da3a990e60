#include "platform/gtk/single_instance.h"

#include <mutex>
#include <string>
#include <vector>

#include "common/launch_timeline.h"

namespace dralmik::gtk {
namespace {

// No call of the claim or the hand-off waits longer than this for the bus (the hand-off itself
// awaits no answer from the running copy).
constexpr int kBusTimeoutMs = 5000;
// RequestName's flag and answer (the D-Bus specification's numbers).
constexpr guint32 kDoNotQueue = 0x4;
constexpr guint32 kNameExists = 3;

constexpr const char* kApplicationInterface = "org.gtk.Application";

}  // namespace

// The hand-off calls that came before the application served them. The bus's filter runs on
// the bus's own thread, hence the lock.
struct SingleInstance::HeldReopens {
    GDBusConnection* bus = nullptr;
    std::string path;
    guint filter = 0;
    std::mutex mutex;
    bool released = false;
    std::vector<GDBusMessage*> calls;

    static GDBusMessage* hold(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        auto* self = static_cast<HeldReopens*>(data);
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
            g_strcmp0(g_dbus_message_get_path(message), self->path.c_str()) != 0 ||
            g_strcmp0(g_dbus_message_get_interface(message), kApplicationInterface) != 0 ||
            g_strcmp0(g_dbus_message_get_member(message), "Activate") != 0)
            return message;
        std::lock_guard<std::mutex> lock(self->mutex);
        if (self->released) return message;
        self->calls.push_back(message);  // the filter's reference, kept
        return nullptr;
    }
};

std::string SingleInstance::objectPath(const std::string& id) {
    std::string path = "/" + id;
    for (char& c : path) {
        if (c == '.') c = '/';
        if (c == '-') c = '_';
    }
    return path;
}

SingleInstance::~SingleInstance() {
    if (bus_) g_object_unref(bus_);
}

bool SingleInstance::claimPrimary(const std::string& bundleIdentifier) {
    // An identifier the bus cannot carry leaves nothing to be unique by.
    if (!g_application_id_is_valid(bundleIdentifier.c_str())) return true;
    claimed_ = bundleIdentifier;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return true;
    // The name is ours from the answer on, long before the application serves the hand-off at
    // its object path: a second copy's call in between is kept until then.
    held_ = new HeldReopens;
    held_->bus = G_DBUS_CONNECTION(g_object_ref(bus));
    held_->path = objectPath(bundleIdentifier);
    held_->filter = g_dbus_connection_add_filter(bus, HeldReopens::hold, held_, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", bundleIdentifier.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kBusTimeoutMs, nullptr, nullptr);
    launchStep("name claimed on the bus");
    // A bus that cannot answer is no bus to be unique on.
    guint32 answer = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
    }
    if (answer != kNameExists) {
        g_object_unref(bus);
        return true;
    }
    bus_ = bus;
    owned_ = bundleIdentifier;
    return false;
}

void SingleInstance::serving() {
    if (!held_) return;
    HeldReopens& held = *held_;
    std::vector<GDBusMessage*> calls;
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        if (held.released) return;
        held.released = true;
        calls.swap(held.calls);
    }
    g_dbus_connection_remove_filter(held.bus, held.filter);
    // Each call is made again, to this process, now that the application serves it; a caller
    // that waits for an answer gets it now.
    const char* self = g_dbus_connection_get_unique_name(held.bus);
    for (GDBusMessage* call : calls) {
        GVariant* body = g_dbus_message_get_body(call);
        if (self && body && g_variant_is_of_type(body, G_VARIANT_TYPE("(a{sv})"))) {
            g_dbus_connection_call(held.bus, self, held.path.c_str(), kApplicationInterface, "Activate", body, nullptr,
                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        }
        if (!(g_dbus_message_get_flags(call) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
            GDBusMessage* reply = g_dbus_message_new_method_reply(call);
            g_dbus_connection_send_message(held.bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
            g_object_unref(reply);
        }
        g_object_unref(call);
    }
}

void SingleInstance::reopenPrimary() {
    if (!bus_) return;
    // The launcher's token goes with it, so that the running copy's window may take the focus:
    // a Wayland activation token (which GTK hands to the display under either key), or else the
    // startup id: X11's, or the Wayland token again from launchers on GLib before 2.76, which
    // set only that variable.
    std::string token = launchToken_;
    const bool wayland = !token.empty();
    if (!wayland) {
        const char* startupId = g_getenv("DESKTOP_STARTUP_ID");
        if (startupId && g_utf8_validate(startupId, -1, nullptr)) token = startupId;
    }
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
    if (wayland) g_variant_builder_add(&data, "{sv}", "activation-token", g_variant_new_string(token.c_str()));
    if (!token.empty()) g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(token.c_str()));
    // Sent with no answer awaited (no callback), so a running copy that is stopped or busy
    // cannot hold this one: the bus keeps the call for it. The outcome is not looked at.
    g_dbus_connection_call(bus_, owned_.c_str(), objectPath(owned_).c_str(), kApplicationInterface, "Activate",
                           g_variant_new("(a{sv})", &data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs,
                           nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

}  // namespace dralmik::gtk
