#pragma once
// The application object on GtkApplication. The application id is the bundle identifier, which
// the first copy claims as a name on the session bus itself (see single_instance.h); the
// GApplication only serves the hand-off at its object path, and never claims anything.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/application.h"

namespace dralmik::gtk {

class Menu;
class Window;

class Application final : public dralmik::Application {
public:
    // Under an id, the application serves the hand-off once registered, and then says so.
    Application(std::optional<std::string> id, std::function<void()> serving);
    ~Application() override;

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setActivationPolicy(ActivationPolicy policy) override;
    void activate() override;
    void setMainMenu(std::shared_ptr<dralmik::Menu> menu, std::shared_ptr<dralmik::Menu> windowsMenu) override;
    void terminate() override;
    int run() override;

    // The GApplication, made on first use.
    GtkApplication* gtkApplication();
    // Registers once: under an id, the application then serves the hand-off on the bus.
    bool registerOnce();

private:
    static void onActivate(GApplication*, gpointer self);
    static int onCommandLine(GApplication*, GApplicationCommandLine*, gpointer self);
    static void onShutdown(GApplication*, gpointer self);
    static gboolean onSignal(gpointer self);
    static void onDisplayClosed(GdkDisplay*, gboolean, gpointer self);
    void willTerminateOnce();
    // Gives a window the menu bar and lists it in the windows menu.
    void adoptWindow(Window* window);

    std::optional<std::string> applicationId_;
    std::function<void()> serving_;
    GtkApplication* app_ = nullptr;
    bool registered_ = false;
    bool running_ = false;
    bool terminated_ = false;
    std::weak_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<Menu> mainMenu_;
    std::shared_ptr<Menu> windowsMenu_;
    bool windowsListed_ = false;
};

}  // namespace dralmik::gtk
