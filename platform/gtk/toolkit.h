#pragma once
// The desktop half of the backend: GTK, WebKitGTK and libdbusmenu, in a module of its own
// (Contents/Frameworks/dralmik-desktop.so) that the executable loads only once it runs the user
// interface. Everything before that (the command-line paths, the single-instance claim, the
// gateway's child) runs on GLib alone, without the engine's libraries loaded or started: a
// second copy, --help or --login-item never load them, the first copy's gateway starts while
// they load, and the engine's settings in the environment are in place before any of its code
// runs. This header is what the two halves share; it includes no toolkit header.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/alert.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/status_item.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "platform/workspace.h"

namespace dralmik::gtk {

// What the executable knows by the time the user interface comes up.
struct ToolkitSetup {
    std::string applicationName;                // as the user sees it
    std::optional<std::string> applicationId;   // the bundle identifier this copy claimed, if any
    std::string activationToken;                // the launcher's, for the first window to present
    std::string iconName;                       // the desktop entry's icon
    std::string iconFile;                       // and its file, where there is one
    std::vector<std::string> windowIconFiles;   // the icon drawn as PNG files, for the windows
    std::string bundleIcons;                    // the bundle's icon theme folder
    std::string statusIconFolder;               // written at run time, one theme folder per tray item
    std::string statusIconName;                 // the tray icon's name in the bundle's theme
    std::string windowFrames;                   // where the windows keep their frames
    std::vector<std::string> ownVariables;      // this process's own, kept from programs it opens
    std::function<void()> serving;              // once the application serves the hand-off
};

// The ports that need the toolkit, made once it is up.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    virtual dralmik::Application& application() = 0;
    virtual dralmik::MenuFactory& menus() = 0;
    virtual dralmik::StatusBar& statusBar() = 0;
    virtual dralmik::Notifications& notifications() = 0;
    virtual dralmik::Alerts& alerts() = 0;
    virtual dralmik::Workspace& workspace() = 0;
    virtual std::shared_ptr<dralmik::WebView> makeWebView(const WebViewConfiguration& configuration) = 0;
    virtual std::shared_ptr<dralmik::Window> makeWindow(const WindowDescription& description) = 0;
};

// The module's one entry point, by this name: brings the toolkit up and returns its ports, or
// null, after saying why on standard error, when there is no display to be had.
using OpenToolkit = std::unique_ptr<Toolkit> (*)(ToolkitSetup setup);
inline constexpr const char* kOpenToolkit = "dralmik_open_toolkit";
// The module's file, in the bundle's Contents/Frameworks (beside the executable outside a bundle).
inline constexpr const char* kToolkitModule = "dralmik-desktop.so";

}  // namespace dralmik::gtk
