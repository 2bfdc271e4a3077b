#!/bin/sh
# Stands in for the IDE's executable run as Node: notes its start, then answers as told.
for a in "$@"; do printf '%s\0' "$a"; done > handoff_args.bin
echo "ELECTRON_RUN_AS_NODE=${ELECTRON_RUN_AS_NODE-unset}" > handoff_env.txt
echo "VSCODE_DEV=${VSCODE_DEV-unset}" >> handoff_env.txt
echo "CLAUDECODE=${CLAUDECODE-unset}" >> handoff_env.txt
[ -n "$FAKE_STDERR_TEXT" ] && printf '%s\n' "$FAKE_STDERR_TEXT" >&2
[ -n "$FAKE_SLEEP" ] && sleep "$FAKE_SLEEP"
exit "${FAKE_EXIT:-0}"
