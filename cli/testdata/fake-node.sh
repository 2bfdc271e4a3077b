#!/bin/sh
# Stands in for the private Node runtime: records what it was given, talks on the inherited
# streams and ends with the code the test asks for.
out="$(dirname "$0")/../record.txt"
: > "$out"
for a in "$@"; do printf 'arg=%s\n' "$a" >> "$out"; done
if [ -n "${VELLUMAR_LAW_OC+x}" ]; then printf 'oc=[%s]\n' "$VELLUMAR_LAW_OC" >> "$out"; else echo 'oc unset' >> "$out"; fi
IFS= read -r line
printf 'law got %s\n' "$line"
echo "law stderr" >&2
exit "${FAKE_NODE_EXIT:-0}"
