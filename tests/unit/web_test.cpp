// Which addresses load in the window, load failures and the page's dialogs.
#include "app/web/navigation.h"
#include "tests/unit/fixture.h"

namespace dralmik::testing {
namespace {

using Then = NavigationDecision::Then;

struct Row {
    std::optional<std::string> url;
    NavigationPolicy policy;
    Then then;
};

void expectDecisions(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        NavigationDecision decision = decideNavigation(row.url);
        EXPECT_EQ(decision.policy, row.policy) << row.url.value_or("(none)");
        EXPECT_EQ(decision.then, row.then) << row.url.value_or("(none)");
        if (decision.url) {
            EXPECT_EQ(decision.url->string(), row.url);
        }
    }
}

TEST(Navigation, DecisionTable) {
    const auto allow = NavigationPolicy::Allow, cancel = NavigationPolicy::Cancel;
    const std::vector<Row> rows = {
        {std::nullopt, cancel, Then::Nothing},
        {"dralmik://quit", cancel, Then::Quit},
        {"dralmik://quit/now?x=1", cancel, Then::Quit},
        {"dralmik://QUIT", cancel, Then::Restart},
        {"dralmik://retry", cancel, Then::Restart},
        {"dralmik:retry", cancel, Then::Restart},
        {"dralmik:///x", cancel, Then::Restart},
        {"dralmik://user@quit:99/", cancel, Then::Quit},
        {"about:blank", allow, Then::Nothing},
        {"about:srcdoc", allow, Then::Nothing},
        {"http://localhost/", allow, Then::Nothing},
        {"https://localhost:8443/a/b?c#d", allow, Then::Nothing},
        {"http://127.0.0.1:80/", allow, Then::Nothing},
        {"http://LOCALHOST:1/", cancel, Then::OpenExternally},
        {"http://127.0.0.2:1/", cancel, Then::OpenExternally},
        {"http://[::1]:8080/", cancel, Then::OpenExternally},
        {"https://example.com/docs", cancel, Then::OpenExternally},
        {"mailto:help@example.com", cancel, Then::OpenExternally},
        {"file:///etc/passwd", cancel, Then::Nothing},
        {"javascript:alert(1)", cancel, Then::Nothing},
        {"data:text/html,hi", cancel, Then::Nothing},
        {"ftp://localhost/", cancel, Then::Nothing},
        {"/relative/path", cancel, Then::Nothing},
        {"http://local host/", cancel, Then::Nothing},  // not a URL at all
        // What the engine keeps in paths and queries that RFC 3986 does not allow.
        {"http://localhost:8080/logs?f=a|b^c{d}`[e]", allow, Then::Nothing},
        {"https://example.com/a|b", cancel, Then::OpenExternally},
        {"dralmik://quit/x|y", cancel, Then::Quit},
    };
    expectDecisions(rows);
}

// Only the scheme and host decide: whatever else an address holds, and however badly the rest
// would parse, never turns a plain scheme and host into a silent cancel.
TEST(Navigation, OddAddressesAreDecidedByTheirSchemeAndHost) {
    const auto allow = NavigationPolicy::Allow, cancel = NavigationPolicy::Cancel;
    expectDecisions({
        {"http://localhost:8080/x?q=50%", allow, Then::Nothing},
        {"http://localhost:8080/%zz/%4?a=%#%", allow, Then::Nothing},
        {"https://example.com/?discount=50%", cancel, Then::OpenExternally},
        {"dralmik://retry#x#y", cancel, Then::Restart},
        {"dralmik://quit#a#b?c", cancel, Then::Quit},
        {"http://localhost:1/#a#b", allow, Then::Nothing},
        {"http://localhost:1/a b\"c", allow, Then::Nothing},
        {"http:///x?q=%", cancel, Then::OpenExternally},  // empty host
        {"dralmik://?x=%", cancel, Then::Restart},
        {"http://user:p%41ss@localhost:9/?%", allow, Then::Nothing},
        {"http://localhost@example.com/", cancel, Then::OpenExternally},
        {"http://a@b@localhost/", cancel, Then::Nothing},  // "@" cannot stand in user info
        {"HTTP://localhost/?%", cancel, Then::Nothing},  // schemes compare exactly
        {"DRALMIK://quit", cancel, Then::Nothing},
        {"http://[::1]:8080/?q=%", cancel, Then::OpenExternally},
        {"http://[::1/", cancel, Then::Nothing},
        {"http://local%host/", cancel, Then::Nothing},
        {"http://localhost:abc/", cancel, Then::Nothing},
        {"ht tp://localhost/", cancel, Then::Nothing},
        {"//localhost:1/?%", cancel, Then::Nothing},
    });
}

TEST(Navigation, LocalMeansHttpOnTheTwoLoopbackNames) {
    auto local = [](const char* text) { return isLocal(*Url::parse(text)); };
    EXPECT_TRUE(local("http://localhost"));
    EXPECT_TRUE(local("https://127.0.0.1:9/x"));
    EXPECT_TRUE(local("http://user:pw@localhost:1/"));
    EXPECT_FALSE(local("ws://localhost:1/"));
    EXPECT_FALSE(local("http:localhost"));
    EXPECT_FALSE(local("http:///path"));
    EXPECT_FALSE(local("localhost:80"));
}

using Web = LaunchedApp;

TEST_F(Web, QuitWithdrawsTheLoginStartThenTerminates) {
    launch();
    platform.log.clear();
    EXPECT_EQ(platform.navigate("dralmik://quit"), NavigationPolicy::Cancel);
    const Log expected = {"files.remove /Users/ada/Library/LaunchAgents/com.dralmik.gateway-app.plist",
                          "agent.unregister", "app.terminate"};
    EXPECT_EQ(platform.log, expected);
    EXPECT_EQ(platform.task().terminations, 1);

    // Retries the page queued behind the quit, or that the toolkit runs while it shuts down,
    // start no child that nothing would stop.
    const size_t launched = platform.launches.size();
    platform.uptime += 5;
    platform.navigate("dralmik://retry");
    platform.uptime += 5;
    platform.navigate("dralmik://retry");
    EXPECT_EQ(platform.launches.size(), launched);
}

TEST_F(Web, ForeignAddressesGoToTheDesktopAndRetryStartsAgain) {
    launch();
    EXPECT_EQ(platform.navigate("https://example.com/"), NavigationPolicy::Cancel);
    EXPECT_EQ(platform.opened, std::vector<std::string>{"https://example.com/"});
    EXPECT_EQ(platform.navigate("file:///tmp/x"), NavigationPolicy::Cancel);
    EXPECT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.navigate("dralmik://anything"), NavigationPolicy::Cancel);
    EXPECT_EQ(platform.launches.size(), 2u);
    EXPECT_EQ(platform.navigate("about:blank"), NavigationPolicy::Allow);
}

TEST_F(Web, ALoadFailureMattersOnlyOnceTheGatewayPageWasShown) {
    launch();
    const LoadFailure refused{"Could not connect to localhost: Connection refused"};
    delegate->didFailProvisionalNavigation(refused);
    EXPECT_TRUE(showsStatusPage("Starting Dralmik LLM Gateway"));

    showGatewayPage();
    // A load of ours that a newer one replaced did not fail.
    delegate->didFailProvisionalNavigation(LoadFailure{"Load request cancelled", true});
    EXPECT_EQ(platform.webView().loads.back(), "http://localhost:4321/");
    delegate->didFailProvisionalNavigation(refused);
    EXPECT_TRUE(showsStatusPage("Dralmik LLM Gateway is not responding"));
    EXPECT_EQ(statusDetail(),
              "The background service did not answer. Could not connect to localhost: Connection refused");
    EXPECT_NE(platform.webView().html.find("dralmik://retry"), std::string::npos);

    delegate->didFailProvisionalNavigation(LoadFailure{});
    EXPECT_EQ(statusDetail(), "The background service did not answer. ");
    // Still counted as shown: the menu keeps probing, the exit changes nothing.
    platform.task().exit(1);
    EXPECT_TRUE(showsStatusPage("Dralmik LLM Gateway is not responding"));
}

TEST_F(Web, ExternalAddressesGoToTheDesktopAtMostOnceASecond) {
    launch();
    for (int i = 0; i < 100; ++i) platform.navigate("https://example.com/" + std::to_string(i));
    EXPECT_EQ(platform.opened, std::vector<std::string>{"https://example.com/0"});
    platform.uptime += 1;
    EXPECT_EQ(platform.navigate("mailto:help@example.com"), NavigationPolicy::Cancel);
    EXPECT_EQ(platform.opened.size(), 2u);
}

TEST_F(Web, WhenThePagesProcessEndsTheWindowRecovers) {
    launch();
    // The starting page, and later the failure page, are shown again.
    delegate->webContentProcessDidTerminate();
    EXPECT_TRUE(showsStatusPage("Starting Dralmik LLM Gateway"));
    EXPECT_EQ(platform.webView().loads.size(), 2u);

    // The gateway page is reloaded once; ending again soon after shows the status page.
    showGatewayPage();
    delegate->webContentProcessDidTerminate();
    EXPECT_EQ(platform.webView().reloads, 1);
    platform.uptime += 2;
    delegate->webContentProcessDidTerminate();
    EXPECT_EQ(platform.webView().reloads, 1);
    EXPECT_TRUE(showsStatusPage("Dralmik LLM Gateway is not responding"));
    delegate->webContentProcessDidTerminate();
    EXPECT_TRUE(showsStatusPage("Dralmik LLM Gateway is not responding"));

    // A page that had run for a while gets its reload again.
    platform.task().write("http://localhost:4321/\n");
    platform.navigate("dralmik://retry");
    platform.task().write("http://localhost:4322/\n");
    platform.uptime += 60;
    delegate->webContentProcessDidTerminate();
    EXPECT_EQ(platform.webView().reloads, 2);
}

TEST_F(Web, DialogsAreSheetsOnTheWindowAnsweredLater) {
    launch();
    platform.window().close();
    int alerted = 0;
    delegate->runJavaScriptAlertPanel("Saved <b>", [&] { ++alerted; });
    std::vector<bool> confirmed;
    delegate->runJavaScriptConfirmPanel("Stop the gateway?", [&](bool ok) { confirmed.push_back(ok); });
    delegate->runJavaScriptConfirmPanel("Really?", [&](bool ok) { confirmed.push_back(ok); });
    delegate->runJavaScriptConfirmPanel("Sure?", [&](bool ok) { confirmed.push_back(ok); });

    ASSERT_EQ(platform.sheets.size(), 4u);
    EXPECT_EQ(platform.sheets[0].spec.messageText, "Saved <b>");
    EXPECT_EQ(platform.sheets[0].spec.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(platform.sheets[1].spec.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(platform.sheets[1].window, platform.windows[0].get());
    EXPECT_FALSE(platform.window().visible);  // not brought forward for a dialog
    EXPECT_EQ(alerted, 0);

    platform.answerSheet(1);  // any answer ends an alert
    platform.answerSheet(0);
    platform.answerSheet(1);
    platform.answerSheet(std::nullopt);
    EXPECT_EQ(alerted, 1);
    EXPECT_EQ(confirmed, (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace dralmik::testing
