#!/bin/sh
# Runs a command on an X display of its own and ends the display with it. Xvfb picks a free
# display itself and names it once it takes connections, so test programs running side by side
# never share one or race for one.
named=$(mktemp) || exit 3
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3> "$named" 2> /dev/null &
server=$!
for i in $(seq 200); do
    [ -n "$(cat "$named")" ] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$named")
rm -f "$named"
if [ "$DISPLAY" = ":" ]; then
    echo "Xvfb named no display" >&2
    kill "$server" 2> /dev/null
    exit 3
fi
export DISPLAY
"$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
exit $status
