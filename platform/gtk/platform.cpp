#include "platform/gtk/platform.h"

#include <dlfcn.h>
#include <glib.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/app_service.h"
#include "platform/gtk/main_queue.h"
#include "platform/gtk/single_instance.h"
#include "platform/gtk/system.h"
#include "platform/gtk/timer.h"
#include "platform/gtk/toolkit.h"
#include "platform/posix/bundle_paths.h"
#include "platform/posix/posix_bundle.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process_info.h"
#include "platform/posix/posix_task.h"

namespace dralmik::gtk {
namespace {

// The folder of this application's own files under an XDG base folder: named after the bundle
// identifier, or after the program when it runs outside a bundle.
std::string ownFolder(const std::string& base, const Bundle& bundle) {
    return base + "/" + bundle.bundleIdentifier().value_or("dralmik-gateway");
}

std::string displayName(const Bundle& bundle) {
    const auto executable = bundle.executablePath();
    if (!executable) return "Dralmik LLM Gateway";
    gchar* base = g_path_get_basename(executable->c_str());
    std::string name = base;
    g_free(base);
    return name;
}

// How the web engine runs in this application, set in the process's environment before any of
// it starts: in this process the engine's libraries come with the desktop module, loaded only
// afterwards (toolkit.h), and the web processes take their settings from the environment they
// are started with. A value already set there is kept, so a user can override any of them. They are the engine's
// alone: the children the core starts and the programs opened through the desktop get the
// environment the application was started with. Returns the names it set.
//
// JavaScriptCore collects the young generation on a timer whose delay shrinks as garbage
// grows. The page-state probe leaves a few kilobytes of garbage every two seconds on a page
// that is otherwise idle, and at the engine's default rate (0.0025) that timer does not come
// due: the web process grew steadily, about 9 MB an hour. At 0.03 it collects within seconds
// of the probe's garbage, and the web process stays flat at the same CPU. The ceiling on the
// timer's share of CPU and the collections a busy page's own allocations start are unchanged.
//
// The engine's own allocator wakes a scavenger thread every 100 ms for about a second after
// each probe, in both processes: most of the idle cost of a tray application that asks its
// page every two seconds. "Malloc" makes the engine allocate with the C library instead, which
// has no such thread; memory after load is within 1% of the engine's allocator. The price is
// the engine allocator's hardening (type-segregated heaps), which matters less here since the
// view only ever shows the local gateway's pages; a browser opened from the page keeps it.
//
// The engine's DMA-BUF renderer hands the buffers of accelerated compositing to this process.
// The web view composites nothing (web_view.cpp), yet the renderer's checks of the graphics
// stack run as the first view is made, right before the engine's processes are started: about
// 40 ms of every launch. They are skipped unless compositing is asked for in the environment.
std::vector<std::string> tuneWebEngine() {
    std::vector<std::pair<const char*, const char*>> settings{{"JSC_percentCPUPerMBForEdenTimer", "0.03"},
                                                              {"Malloc", "1"}};
    if (!g_getenv("WEBKIT_FORCE_COMPOSITING_MODE")) settings.emplace_back("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    std::vector<std::string> set;
    for (const auto& [name, value] : settings) {
        if (g_getenv(name)) continue;
        g_setenv(name, value, TRUE);
        set.push_back(name);
    }
    return set;
}

}  // namespace

struct Platform::Parts {
    Parts(int argc, const char* const* argv)
        : processInfo(argc, argv), bundle(posix::currentExecutablePath()),
          appService(bundle.bundlePath(), std::string(g_get_user_config_dir()) + "/autostart",
                     bundle.bundleIdentifier().value_or("dralmik-gateway") + ".desktop", displayName(bundle)),
          singleInstance(launchToken), launcher(mainQueue) {}

    std::string launchToken;  // the launcher's activation token, until the first window takes it
    std::vector<std::string> engineOnly;
    posix::PosixProcessInfo processInfo;
    posix::PosixBundle bundle;
    System system;
    AppService appService;
    posix::PosixFiles files;
    SingleInstance singleInstance;
    MainQueue mainQueue;
    posix::PosixProcessLauncher launcher;
    TimerScheduler timers;
    std::unique_ptr<Toolkit> toolkit;
};

Platform::Platform(int argc, const char* const* argv) : parts_(std::make_unique<Parts>(argc, argv)) {
    // A launcher on Wayland hands over its activation token as XDG_ACTIVATION_TOKEN (on X11 as
    // the startup id, which GTK takes itself): it goes with a hand-off to the running copy, or
    // lets this copy's first window take the focus, and never reaches the programs this one
    // starts.
    if (const char* token = g_getenv("XDG_ACTIVATION_TOKEN")) {
        if (*token && g_utf8_validate(token, -1, nullptr)) parts_->launchToken = token;
        g_unsetenv("XDG_ACTIVATION_TOKEN");
    }
    parts_->engineOnly = tuneWebEngine();
    parts_->processInfo.setOwnVariables(parts_->engineOnly);
    g_set_application_name(displayName(parts_->bundle).c_str());
    // The windows' class and icon are the desktop entry's, so that panels and docks group the
    // window with its launcher.
    if (auto identifier = parts_->bundle.bundleIdentifier()) g_set_prgname(identifier->c_str());
}

Platform::~Platform() = default;

ProcessInfo& Platform::processInfo() { return parts_->processInfo; }
Bundle& Platform::bundle() { return parts_->bundle; }
dralmik::System& Platform::system() { return parts_->system; }
dralmik::AppService& Platform::appService() { return parts_->appService; }
dralmik::SingleInstance& Platform::singleInstance() { return parts_->singleInstance; }
Files& Platform::files() { return parts_->files; }

// The desktop module: in the bundle's Contents/Frameworks, or beside an executable outside one.
std::string Platform::toolkitModule() const {
    const Bundle& bundle = parts_->bundle;
    if (bundle.bundleIdentifier()) return bundle.bundlePath() + "/Contents/Frameworks/" + kToolkitModule;
    return bundle.bundlePath() + "/" + kToolkitModule;
}

bool Platform::bringUpUserInterface() {
    if (parts_->toolkit) return true;
    const std::string module = toolkitModule();
    // Loaded for good: the toolkit's objects live until the process ends.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto open = handle ? reinterpret_cast<OpenToolkit>(dlsym(handle, kOpenToolkit)) : nullptr;
    if (!open) {
        const char* why = dlerror();
        g_printerr("cannot load the desktop module %s: %s\n", module.c_str(), why ? why : "no entry point");
        return false;
    }
    const Bundle& bundle = parts_->bundle;
    ToolkitSetup setup;
    setup.applicationName = displayName(bundle);
    if (!parts_->singleInstance.claimed().empty()) {
        setup.applicationId = parts_->singleInstance.claimed();
        setup.serving = [this] { parts_->singleInstance.serving(); };
    }
    setup.activationToken = std::exchange(parts_->launchToken, {});
    setup.bundleIcons = bundle.resourcePath() + "/icons";
    if (auto identifier = bundle.bundleIdentifier()) {
        setup.iconName = *identifier;
        const std::string file = setup.bundleIcons + "/hicolor/scalable/apps/" + *identifier + ".svg";
        if (g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) setup.iconFile = file;
        for (int size : {16, 24, 32, 48, 64, 128}) {
            const std::string png = setup.bundleIcons + "/window/" + std::to_string(size) + ".png";
            if (g_file_test(png.c_str(), G_FILE_TEST_EXISTS)) setup.windowIconFiles.push_back(png);
        }
    } else {
        setup.iconName = "applications-internet";
    }
    setup.statusIconFolder = ownFolder(g_get_user_runtime_dir(), bundle) + "/icons";
    setup.statusIconName = bundle.bundleIdentifier().value_or("dralmik-gateway");
    setup.windowFrames = ownFolder(g_get_user_config_dir(), bundle) + "/window-frames.ini";
    setup.ownVariables = parts_->engineOnly;
    parts_->toolkit = open(std::move(setup));
    return parts_->toolkit != nullptr;
}

Toolkit& Platform::toolkit() {
    if (!bringUpUserInterface()) _exit(1);
    return *parts_->toolkit;
}

dralmik::Application& Platform::application() { return toolkit().application(); }
dralmik::MenuFactory& Platform::menus() { return toolkit().menus(); }
dralmik::StatusBar& Platform::statusBar() { return toolkit().statusBar(); }
dralmik::Notifications& Platform::notifications() { return toolkit().notifications(); }
dralmik::TimerScheduler& Platform::timers() { return parts_->timers; }
dralmik::Alerts& Platform::alerts() { return toolkit().alerts(); }
dralmik::Workspace& Platform::workspace() { return toolkit().workspace(); }
dralmik::MainQueue& Platform::mainQueue() { return parts_->mainQueue; }
ProcessLauncher& Platform::processLauncher() { return parts_->launcher; }

std::shared_ptr<dralmik::WebView> Platform::makeWebView(const WebViewConfiguration& configuration) {
    return toolkit().makeWebView(configuration);
}

std::shared_ptr<dralmik::Window> Platform::makeWindow(const WindowDescription& description) {
    return toolkit().makeWindow(description);
}

}  // namespace dralmik::gtk
