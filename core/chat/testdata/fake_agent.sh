#!/bin/sh
# Stands in for an agent's program: notes how it was started (in its current folder), then
# replays a recorded answer named by the test.
for a in "$@"; do printf '%s\0' "$a"; done > args.bin
env > env.txt
cat > stdin.txt
[ -n "$FAKE_STDERR" ] && cat "$FAKE_STDERR" >&2
[ -n "$FAKE_STREAM" ] && cat "$FAKE_STREAM"
exit "${FAKE_EXIT:-0}"
