#!/usr/bin/env bash
# Windows dragged by their title bars on a bare X server, where the game moves them itself.
exe=$1
build=$2
managed=0
source "$(dirname "$0")/drag.sh"
