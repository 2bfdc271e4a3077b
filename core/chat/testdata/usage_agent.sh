#!/bin/sh
# Answers the usage command with a recorded answer named by the test.
for a in "$@"; do printf '%s\0' "$a"; done > args.bin
cat "$FAKE_STREAM"
[ -n "$FAKE_SLEEP" ] && sleep "$FAKE_SLEEP"
exit 0
