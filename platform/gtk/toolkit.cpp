// The desktop module's entry point: brings GTK up and makes the ports that need it.
#include "platform/gtk/toolkit.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include "common/launch_timeline.h"
#include "platform/gtk/alerts.h"
#include "platform/gtk/application.h"
#include "platform/gtk/desktop.h"
#include "platform/gtk/menu.h"
#include "platform/gtk/notifications.h"
#include "platform/gtk/status_item.h"
#include "platform/gtk/web_view.h"
#include "platform/gtk/window.h"
#include "platform/gtk/workspace.h"

namespace dralmik::gtk {
namespace {

class DesktopToolkit final : public Toolkit {
public:
    explicit DesktopToolkit(ToolkitSetup setup)
        : app_(setup.applicationId, std::move(setup.serving)),
          statusBar_({std::move(setup.statusIconFolder), setup.bundleIcons, std::move(setup.statusIconName)}),
          windowFrames_(std::move(setup.windowFrames)) {
        workspace_.setOwnVariables(std::move(setup.ownVariables));
    }

    dralmik::Application& application() override { return app_; }
    dralmik::MenuFactory& menus() override { return menus_; }
    dralmik::StatusBar& statusBar() override { return statusBar_; }
    dralmik::Notifications& notifications() override { return notifications_; }
    dralmik::Alerts& alerts() override { return alerts_; }
    dralmik::Workspace& workspace() override { return workspace_; }
    std::shared_ptr<dralmik::WebView> makeWebView(const WebViewConfiguration& configuration) override {
        return std::make_shared<WebView>(configuration);
    }
    std::shared_ptr<dralmik::Window> makeWindow(const WindowDescription& description) override {
        return std::make_shared<Window>(description, app_.gtkApplication(), windowFrames_);
    }

private:
    Application app_;
    MenuFactory menus_;
    StatusBar statusBar_;
    Notifications notifications_;
    Alerts alerts_;
    Workspace workspace_;
    std::string windowFrames_;
};

}  // namespace
}  // namespace dralmik::gtk

extern "C" __attribute__((visibility("default"))) std::unique_ptr<dralmik::gtk::Toolkit> dralmik_open_toolkit(
    dralmik::gtk::ToolkitSetup setup) {
    using namespace dralmik::gtk;
    // GTK takes its own options (--display and the like) from the command line; the core
    // reads the arguments from the process information, which keeps them all.
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("cannot open display: %s\n", g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "");
        return nullptr;
    }
    dralmik::launchStep("toolkit up");
    // The engine's processes take the longest to start of anything before a page can show.
    WebView::warmUp();

    Desktop& shared = desktop();
    shared.applicationName = setup.applicationName;
    shared.iconName = setup.iconName;
    shared.iconFile = setup.iconFile;
    shared.windowIconFiles = setup.windowIconFiles;
    if (!setup.activationToken.empty()) shared.setActivationToken(setup.activationToken);
    // GTK's start-up capitalises the class it takes from the program name; the entry's is not.
    if (setup.applicationId) gdk_set_program_class(setup.applicationId->c_str());
    // The bundle's own icons, for the windows and the about dialog.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), setup.bundleIcons.c_str());
    shared.useApplicationIcon();
    // Screen readers name the application after its accessible root, which GTK names after the
    // program (the desktop entry's id, which the windows' class and Wayland's app id must stay):
    // the root answers with the application's own name instead.
    if (AtkObject* root = atk_get_root()) {
        ATK_OBJECT_GET_CLASS(root)->get_name = [](AtkObject*) -> const gchar* {
            return desktop().applicationName.c_str();
        };
    }
    return std::make_unique<DesktopToolkit>(std::move(setup));
}
