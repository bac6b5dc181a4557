#!/bin/sh
# Stands in for the desktop's URL launcher in every test: notes the address (in $TC_URL_RECORD
# when set) and opens nothing.
[ -n "${TC_URL_RECORD:-}" ] && printf '%s\n' "$1" >> "$TC_URL_RECORD"
exit 0
