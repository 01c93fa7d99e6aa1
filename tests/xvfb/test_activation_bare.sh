#!/usr/bin/env bash
# The window pressed comes forward with the blue title bar on an X server without a window manager.
exe=$1
build=$2
wm=none
source "$(dirname "$0")/activation.sh"
