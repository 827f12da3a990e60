#pragma once
// One copy per session: the first copy owns the bundle identifier as a name on the session bus.
// The claim is one name request, answered by the bus itself before the toolkit is up, whatever
// state a running copy is in; the primary's GApplication then serves the hand-off
// (org.gtk.Application.Activate) at its object path, and a second copy sends that call without
// waiting for an answer. Without a session bus every copy is a primary. GLib alone: no toolkit.
#include <gio/gio.h>

#include <string>

#include "platform/single_instance.h"

namespace dralmik::gtk {

class SingleInstance final : public dralmik::SingleInstance {
public:
    // launchToken: the launcher's activation token (Wayland), sent with a hand-off.
    explicit SingleInstance(const std::string& launchToken) : launchToken_(launchToken) {}
    ~SingleInstance() override;
    bool claimPrimary(const std::string& bundleIdentifier) override;
    void reopenPrimary() override;

    // The identifier claimed, which the application then serves the hand-off under.
    const std::string& claimed() const { return claimed_; }
    // The application serves the hand-off now: the calls that reached this copy on the bus
    // since the claim are made again, to itself.
    void serving();
    // The object path at which GApplication serves an application id.
    static std::string objectPath(const std::string& id);

private:
    struct HeldReopens;
    const std::string& launchToken_;
    std::string claimed_;
    HeldReopens* held_ = nullptr;  // never freed: the bus's filter may still be running
    // The session bus, and the identifier that another copy owns, once a claim found one.
    GDBusConnection* bus_ = nullptr;
    std::string owned_;
};

}  // namespace dralmik::gtk
