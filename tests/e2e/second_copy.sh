# Single instance: a second copy hands over to the first and exits 0, without loading the toolkit
# or the engine; with "--background" it exits 0 and the first stays as it was (a tray host shows
# its item). A first copy that does not
# answer (stopped) holds no second copy, which never runs as a second application; and two
# copies started together end as one.
. "$(dirname "$0")/lib.sh"

start_fake watcher "$WORK/watcher.log"
export E2E_LOG="$WORK/gateway.log"
B=$(bundle_with_gateway "$E2E_DIR/test_gateway.js")
start_app "$B" --background
FIRST=$APP_PID
wait_until 20 menu_has 'Serving|true|false' || fail "first copy not up"

LD_DEBUG=files timeout 20 "$(executable_of "$B")" --background >>"$WORK/app.log" 2>"$WORK/loaded"
status=$?
[ "$status" -eq 0 ] && pass "second copy with --background exits 0" || fail "second copy --background: exit $status"
! grep -qE 'file=lib(gtk-3|webkit2gtk)' "$WORK/loaded" && pass "the second copy loads neither the toolkit nor the engine" ||
    fail "the second copy loaded $(grep -oE 'file=lib(gtk-3|webkit2gtk)[^ ]*' "$WORK/loaded" | head -n2 | tr '\n' ' ')"
sleep 1
if window_visible; then fail "first copy showed its window for a --background copy"; else pass "first copy stays hidden"; fi

timeout 20 "$(executable_of "$B")" >>"$WORK/app.log" 2>&1
status=$?
[ "$status" -eq 0 ] && pass "second copy exits 0" || fail "second copy: exit $status"
wait_until 10 window_visible && pass "first copy shows its window" || fail "first copy did not show its window"
alive "$FIRST" || fail "first copy ended"
[ "$(grep -c '^start ' "$E2E_LOG")" -eq 1 ] || fail "the gateway was started more than once"

# The process that owns the application's name on the bus.
name_owner() {
    owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetNameOwner com.dralmik.gateway.app 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'")
    [ -n "$owner" ] && gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$owner" | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}
close_window() {
    wid=$(xdotool search --onlyvisible --name "^$APP_NAME\$" | head -n1)
    xdotool windowfocus --sync "$wid" key --clearmodifiers ctrl+w 2>/dev/null
    wait_until 5 sh -c "! xdotool search --onlyvisible --name '^$APP_NAME\$'"
}

# A stopped first copy: the second sends its hand-off without waiting for an answer and exits 0
# (within the hand-off's 5 s bound; 15 s here, generous for a busy machine); it never becomes a
# second application. Continued, the first takes the hand-off and shows its window.
close_window || fail "Ctrl+W did not hide the window"
kill -STOP "$FIRST"
t0=$(date +%s)
timeout 40 "$(executable_of "$B")" >>"$WORK/app.log" 2>&1
status=$?
took=$(( $(date +%s) - t0 ))
[ "$status" -eq 0 ] && pass "second copy beside a stopped first exits 0 (in $took s)" || fail "beside a stopped first: exit $status after $took s"
[ "$took" -le 15 ] || fail "the second copy waited $took s for a stopped first"
[ "$(name_owner)" = "$FIRST" ] && pass "the stopped first copy still owns the name" || fail "name owner: $(name_owner), first: $FIRST"
[ "$(grep -c '^start ' "$E2E_LOG")" -eq 1 ] || fail "a gateway was started beside a stopped first copy"
if window_visible; then fail "a window showed while the first copy was stopped"; fi
kill -CONT "$FIRST"
wait_until 10 window_visible && pass "continued, the first copy shows its window" || fail "the continued first copy did not show its window"
alive "$FIRST" && menu_has 'Serving|true|false' && pass "the first copy goes on" || fail "the first copy did not go on"

# Two copies started together (a double click): one runs, with one gateway, and shows its window,
# whichever of them took the name; the other's hand-off may come while that one is still coming
# up.
kill -TERM "$FIRST"
wait_until 10 sh -c "! kill -0 $FIRST 2>/dev/null" || fail "first copy still running after SIGTERM"
for pid in $(own_processes); do kill -KILL "$pid" 2>/dev/null; done  # the test gateway outlives SIGTERM
: > "$E2E_LOG"
start_app "$B" --background
ONE=$APP_PID
start_app "$B"
TWO=$APP_PID
wait_until 20 window_visible && pass "two copies started together show a window" || fail "no window from two copies started together"
wait_until 10 sh -c "! kill -0 $ONE 2>/dev/null || ! kill -0 $TWO 2>/dev/null" || fail "both copies run"
if alive "$ONE"; then APP_PID=$ONE; else APP_PID=$TWO; fi
wait_until 20 menu_has 'Serving|true|false' && pass "the one that runs shows the page's state" || fail "no state from the copy that runs"
[ "$(name_owner)" = "$APP_PID" ] || fail "the copy that runs does not own the name"
[ "$(grep -c '^start ' "$E2E_LOG")" -eq 1 ] && pass "one gateway for two copies started together" || fail "$(grep -c '^start ' "$E2E_LOG") gateways"
finish
