#!/bin/sh
# An agent that answers once, starts a helper of its own and keeps working.
echo '{"type":"system","subtype":"init","session_id":"tree-session-1"}'
sleep 60 &
echo $! > grandchild.pid
wait
