#!/bin/sh
# Stands in for Claude Code: gives its session and a first piece of the answer, then works on.
cat > stdin.txt
echo $$ > agent.pid
echo '{"type":"system","subtype":"init","session_id":"kept-session-1"}'
echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"살펴보는 중입니다"}}}'
exec sleep 60
