# "--login-item status|register|unregister" against the bundle's agent, and "--help" and
# "--version", with no display: none of them starts the application or the gateway, or loads
# the toolkit or the web engine. The application itself, with no display or without its desktop
# module, says why and exits 1, its gateway stopped.
. "$(dirname "$0")/lib.sh"

unset DISPLAY WAYLAND_DISPLAY
APP=$(executable_of "$BUNDLE")
PLIST=com.dralmik.gateway.app-login.plist
ENTRY=$(autostart_entry)

expect() {  # expect STATUS STDOUT COMMAND...
    want_status=$1 want_out=$2; shift 2
    out=$("$APP" --login-item "$@" 2>"$WORK/err"); status=$?
    if [ "$status" -eq "$want_status" ] && [ "$out" = "$want_out" ]; then pass "$* -> $status '$out'"; else
        fail "$*: exit $status, out '$out', err '$(cat "$WORK/err")' (wanted $want_status '$want_out')"; fi
}

out=$("$APP" --version 2>&1) && [ "$out" = "Dralmik LLM Gateway 0.1.0" ] && pass "--version" || fail "--version: $out"
out=$("$APP" --help 2>&1) && printf '%s' "$out" | grep -q -- '--background' && pass "--help" || fail "--help: $out"
[ -z "$(own_processes)" ] || fail "--help or --version left processes behind"
[ ! -e "$XDG_CONFIG_HOME/autostart" ] || fail "--help or --version touched the login start"
LD_DEBUG=files "$APP" --login-item status "$PLIST" >/dev/null 2>"$WORK/loaded"
if grep -qE 'file=lib(gtk-3|webkit2gtk|javascriptcoregtk)' "$WORK/loaded"; then fail "a command line loaded the toolkit: $(grep -oE 'file=lib(gtk-3|webkit2gtk)[^ ]*' "$WORK/loaded" | head -n2)"
else pass "--login-item loads neither the toolkit nor the engine"; fi

# No user interface to be had: the reason, exit 1, and the gateway child started ahead is sent
# SIGTERM (the test gateway logs it and runs on; one that had not yet set its handler is gone).
export E2E_LOG="$WORK/gateway.log"
B=$(bundle_with_gateway "$E2E_DIR/test_gateway.js")
for case in "no display" "no desktop module"; do
    if [ "$case" = "no display" ]; then want="cannot open display"; else want="cannot load the desktop module"; rm "$B/Contents/Frameworks"; fi
    : > "$E2E_LOG"
    timeout 30 "$(executable_of "$B")" >/dev/null 2>"$WORK/err"; status=$?
    stopped() { grep -qx sigterm "$E2E_LOG" || none_left; }
    if [ "$status" -eq 1 ] && grep -q "^$want" "$WORK/err" && wait_until 10 stopped; then pass "$case: exit 1, '$want', gateway stopped"
    else fail "$case: exit $status, '$(head -c 300 "$WORK/err")', gateway log: $(tr '\n' ' ' < "$E2E_LOG")"; fi
    for pid in $(own_processes); do kill -KILL "$pid" 2>/dev/null; done
done

expect 1 notRegistered status "$PLIST"
expect 0 "" register "$PLIST"
[ -f "$ENTRY" ] || fail "register wrote no entry"
grep -qxF "Exec=\"$APP\" --background" "$ENTRY" && pass "Exec line quotes the executable" || fail "Exec: $(grep Exec "$ENTRY")"
expect 0 enabled status "$PLIST"
expect 0 "" register "$PLIST"
expect 0 "" unregister "$PLIST"
[ -f "$ENTRY" ] && fail "unregister left the entry"
expect 1 notRegistered status "$PLIST"

# The user's own switch-off is kept, also by register.
expect 0 "" register "$PLIST"
sed -i 's/^X-GNOME-Autostart-enabled=true$/X-GNOME-Autostart-enabled=false/' "$ENTRY"
expect 1 requiresApproval status "$PLIST"
expect 0 "" register "$PLIST"
grep -qx 'X-GNOME-Autostart-enabled=false' "$ENTRY" && pass "switched-off entry kept" || fail "register overwrote the user's choice"

expect 1 notFound status missing-agent.plist
out=$("$APP" --login-item register missing-agent.plist 2>"$WORK/err"); status=$?
[ "$status" -eq 1 ] && grep -q '^register missing-agent.plist: ' "$WORK/err" && pass "failed register names the agent" ||
    fail "register of a missing agent: exit $status, '$(cat "$WORK/err")'"
expect 1 "" Register "$PLIST"
grep -qx 'unknown command Register' "$WORK/err" || fail "unknown command message: $(cat "$WORK/err")"
finish
