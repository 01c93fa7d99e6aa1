#!/usr/bin/env bash
# Windows dragged by their title bars on an X server with a window manager, which moves them; minimising too.
exe=$1
build=$2
managed=1
source "$(dirname "$0")/drag.sh"
