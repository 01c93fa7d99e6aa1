#!/usr/bin/env bash
# Windows dragged by their title bars on a bare X server while SDL leaves the pointer ungrabbed
# during a press: the X server then reports the pointer's motion over some windows (the message
# box among them) through its input extension, not as core events, and the game must follow
# those too. A press whose grab lands on another window leaves the game in this state.
exe=$1
build=$2
managed=0 kind=ungrabbed
export SDL_MOUSE_AUTO_CAPTURE=0
source "$(dirname "$0")/drag.sh"
