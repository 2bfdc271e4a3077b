#!/bin/sh
# An agent that waits for something (a sign-in, a question) and prints nothing.
sleep 30
