#!/bin/sh
# Stands in for a runaway Claude Code: a session, 256 MiB of answer text in lines of 64 KiB, a
# tool call and a successful end.
cat > stdin.txt
echo '{"type":"system","subtype":"init","session_id":"runaway-session-1"}'
piece=$(head -c 65536 /dev/zero | tr '\0' a)
yes "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"$piece\"}}}" | head -n 4096
echo '{"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"a.md"}}]}}'
echo '{"type":"result","subtype":"success","is_error":false}'
