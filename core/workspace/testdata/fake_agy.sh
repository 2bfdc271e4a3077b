#!/bin/sh
# Stands in for the Antigravity command-line program answering `agy models`.
#   FAKE_AGY_LOG   file that gets one line per run
#   FAKE_AGY_OUT   file whose bytes are the answer
#   FAKE_AGY_HANG  file that gets the pid of a grandchild; then the program never answers
[ "$1" = models ] || exit 3
[ -n "$FAKE_AGY_LOG" ] && echo run >> "$FAKE_AGY_LOG"
if [ -n "$FAKE_AGY_HANG" ]; then
  sleep 300 &
  echo $! > "$FAKE_AGY_HANG"
  wait
fi
[ -n "$FAKE_AGY_OUT" ] && cat "$FAKE_AGY_OUT"
# An agent that believes it runs nested announces it.
[ -n "$CLAUDECODE" ] && printf 'nested\tseen\n'
exit 0
