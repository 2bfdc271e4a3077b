#!/bin/sh
# Stands in for the private Node runtime, a tool's Python and the relay: answers the greeting
# with the name of what it was asked to run. "--check <script>" checks a script instead.
if [ "$1" = "--check" ]; then
  while IFS= read -r line; do
    case "$line" in *SYNTAX-ERROR*) echo "SyntaxError: Unexpected token" >&2; echo "    at x" >&2; exit 1 ;; esac
  done < "$2"
  exit 0
fi
case "$1" in
  -m) name="$2" ;;
  mcp) name="$1-$2" ;;
  *) name="${1##*/}" ;;
esac
while IFS= read -r line; do
  case "$line" in
    *'"method":"initialize"'*)
      printf '{"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"%s","version":"1.0.0"}}}\n' "$name" ;;
    *'"method":"tools/list"'*)
      echo '{"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"a"},{"name":"b"}]}}' ;;
  esac
done
