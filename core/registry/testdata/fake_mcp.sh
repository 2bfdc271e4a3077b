#!/bin/sh
# A stand-in tool server. $1 = behaviour, $2 = folder for its notes (lines received, pids).
mode="$1"
notes="$2"
echo $$ > "$notes/pid"
hello='{"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","serverInfo":{"name":"fake-server","version":"1.4.2-beta"}}}'
case "$mode" in
  exit) exit 0 ;;
  silent) while :; do sleep 1; done ;;
  grandchild) sleep 1000 & echo $! > "$notes/grandchild" ;;
esac
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$notes/received"
  case "$line" in
    *'"method":"initialize"'*)
      case "$mode" in
        noise)
          echo 'starting up...'
          echo ''
          echo '   '
          echo '[1,2,3]'
          echo '{"jsonrpc":"2.0","method":"notifications/message","params":{}}'
          echo '{"jsonrpc":"2.0","id":"1","result":{"serverInfo":{"name":"wrong","version":"9.9.9"}}}'
          echo '{"jsonrpc":"2.0","id":1.0,"result":{"serverInfo":{"name":"wrong","version":"9.9.9"}}}'
          echo '{"jsonrpc":"2.0","id":7,"result":{"serverInfo":{"name":"wrong","version":"9.9.9"}}}'
          echo "  $hello  " ;;
        string-id)
          echo '{"jsonrpc":"2.0","id":"1","result":{"serverInfo":{"name":"wrong","version":"9.9.9"}}}'
          echo '{"jsonrpc":"2.0","id":1.0,"result":{"serverInfo":{"name":"wrong","version":"9.9.9"}}}' ;;
        error) echo '{"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"no"}}' ;;
        info-string) echo '{"jsonrpc":"2.0","id":1,"result":{"serverInfo":"fake 1.0.0"}}' ;;
        env-version) printf '{"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"x","version":"%s"}}}\n' "$PROBE_A$PROBE_N" ;;
        env) printf '{"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"%s","version":"%s"}}}\n' "$PROBE_A|$PROBE_B|$PROBE_N" "$PATH" ;;
        *) echo "$hello" ;;
      esac ;;
    *'"method":"tools/list"'*)
      case "$mode" in
        no-tools) ;;
        *) echo '{"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"a"},{"name":"b"},{"name":"c"}]}}' ;;
      esac ;;
  esac
done
