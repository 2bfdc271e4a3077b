#!/bin/sh
# Stands in for Claude Code that answers once and then keeps working until it is ended.
cat > /dev/null
echo '{"type":"system","subtype":"init","session_id":"slow-session-1"}'
sleep 60
