#!/usr/bin/env bash
# One copy of the game plays from a folder. A second copy started beside a running one says so
# in one message box, shows no window of its own besides, ends with exit code -1 once the box is
# closed and writes nothing; the first copy plays on. A copy killed with SIGKILL does not block
# the next start. The saves stay byte for byte as they were throughout.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

start_xvfb
make_run_dir
first_pid=""
trap '[[ -n "$first_pid" ]] && kill -9 "$first_pid" 2>/dev/null; cleanup' EXIT

# A saved role beside the game, in the store's code page and line ends.
"$py" - "$run_dir" <<'PY'
import sys
saves = {
    "csh.tnw": "[初始化]\r\n完成=2333\r\n",
    "js.tnw": "[个人信息]\r\n职业=法师\r\nQQ=12345\r\n角色名=勇者abc\r\n等级=3\r\n经验=200\r\n"
              "[形象]\r\n当前形象=银河奥特曼\r\n",
    "hb.tnw": "[货币]\r\n金钻=0\r\n",
}
for name, text in saves.items():
    open(f"{sys.argv[1]}/{name}", "wb").write(text.encode("gbk"))
PY

# Every entry of the folder, and every file's bytes as a digest.
folder_state() {
  (cd "$run_dir" && find . | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
saved=$(folder_state)
expect_folder_unchanged() {
  [[ "$(folder_state)" == "$saved" ]] ||
    fail "the folder changed: $(diff <(echo "$saved") <(folder_state))"
}

say "the first copy"
start_game
first_pid=$game_pid
wait_window 525 424
first_win=$win

say "a second copy beside it"
second_log="$run_dir.second.log"
(cd / && exec "$run_dir/tarnwyld" 2>"$second_log") &
game_pid=$!
wait_message_box
for id in $(game_windows); do
  [[ "$id" == "$box" ]] || fail "the second copy shows a window besides its message: $(geometry_of "$id")"
done
close_message_box second_copy_refused
wait_ended
[[ $code == 255 ]] || fail "the second copy ended with code $code, want 255"
[[ "$(cat "$second_log")" == "tarnwyld: Tarnwyld 已在此文件夹中运行。" ]] ||
  fail "the second copy said: $(cat "$second_log")"
kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended"
xwininfo -id "$first_win" 2>/dev/null | grep -q IsViewable || fail "the first copy's window went away"
expect_folder_unchanged

say "the first copy killed with SIGKILL, then a new start"
kill -9 "$first_pid"
wait "$first_pid" 2>/dev/null || true
first_pid=""
start_game
wait_window 525 424
screenshot "$win" start_after_kill
expect_folder_unchanged
click "$win" $((525 - 16)) 12             # the title bar's close button
wait_exit
expect_folder_unchanged
echo "PASS: one copy of the game per folder"
