#!/bin/sh
# An agent that answers at once, then thinks for a while before it finishes.
echo '{"type":"system","subtype":"init","session_id":"slow-session-1"}'
sleep 4
echo '{"type":"result","subtype":"success","is_error":false,"result":"ok"}'
