#!/usr/bin/env bash
# Modal windows, activation and the title bars under metacity.
exe=$1
build=$2
wm=metacity
source "$(dirname "$0")/activation.sh"
