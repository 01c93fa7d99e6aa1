#!/usr/bin/env bash
# Modal windows, activation and the title bars under openbox.
exe=$1
build=$2
wm=openbox
source "$(dirname "$0")/activation.sh"
