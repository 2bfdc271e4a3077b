#!/bin/sh
# Stands in for Claude Code: notes its arguments and the text it got, then answers one turn.
for a in "$@"; do printf '%s\n' "$a"; done > args.txt
cat > stdin.txt
echo '{"type":"system","subtype":"init","session_id":"answer-session-1"}'
echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"안녕하세요, "}}}'
echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"선생님."}}}'
echo '{"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"/업무/계획.hwpx"}}]}}'
echo '{"type":"result","subtype":"success","is_error":false,"usage":{"input_tokens":3,"output_tokens":4}}'
