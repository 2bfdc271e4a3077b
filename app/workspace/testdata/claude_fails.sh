#!/bin/sh
# Stands in for Claude Code that ends with an error of its own.
cat > /dev/null
echo 'quota exhausted' >&2
exit 3
