#!/bin/sh
# An agent whose output holds a plain line, bare JSON values and then bytes that are not UTF-8.
echo 'hello'
echo '42'
echo '"just a string"'
echo '   '
printf 'bad \377\376 line\n'
echo '{"type":"result","subtype":"success","is_error":false,"result":"never read"}'
echo 'late error' >&2
exit 0
