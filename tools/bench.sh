#!/usr/bin/env bash
# The benchmarks: each figure measured against a floor measured in the same run, printed as
#   name: value (floor value) ratio x
# and written to bench/RESULTS.md. Builds what it needs in build-bench/ (RelWithDebInfo), starts
# its own Xvfb on a free display and a loopback stand-in for the web, and cleans both up.
#
#   tools/bench.sh            # about 20 runs per timing
#   BENCH_RUNS=40 tools/bench.sh
#   BENCH_JOBS=3 tools/bench.sh  # build with fewer jobs on a shared machine
#
# What is measured:
#   start to first frame   the real game entry until the start window's first frame is presented
#                          (bench/programs/first_frame_game), process start to exit, against an
#                          SDL2 program that shows one empty frame the same way (empty_sdl_frame)
#   hall creation          loading the hall on a real screen with a role's saved files and the
#                          avatar fetched from the loopback server, until its first frame is shown
#                          (hall_creation), against decoding the hall's pictures alone
#   INI read / write       build-bench/bench/ini_bench (against a bare read / bare atomic rewrite)
#   peak memory            VmHWM of the real game with the hall open, against an empty SDL window
#                          of the hall's size holding the hall's pictures decoded
#   CPU, shown window      utime+stime over 3 s: the start window and the hall idle, against an
#                          idle empty SDL window (empty_sdl_frame --wait); the battle window with
#                          its attack beam looping (animated_window) against the idle start window
#   CPU, one attack        utime+stime of the real game over the 1.4 s of an attack's beam and hit
#   CPU, pointer moving    utime+stime over 5 s of the real game with the hall open while xdotool
#                          moves the pointer across the hall's buttons at 60 moves a second,
#                          against an empty SDL window of the hall's size under the same moves
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${BENCH_RUNS:-20}

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_WERROR=ON >/dev/null
fi
echo "building in $build ..." >&2
if ! cmake --build "$build" -j"${BENCH_JOBS:-$(nproc)}" --target tarnwyld ini_bench bench_programs \
    >"$build/bench-build.log" 2>&1; then
  tail -40 "$build/bench-build.log" >&2
  exit 1
fi

work=$(mktemp -d /tmp/tarnwyld-bench-XXXXXX)
xvfb_pid=""
web_pid=""
cleanup() {
  [[ -n "$web_pid" ]] && kill "$web_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private Xvfb on the first free display from 90 up.
for n in $(seq 90 190); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      break 2
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || { echo "no free display for Xvfb" >&2; exit 1; }

# The loopback web: the avatar request gets a small PNG.
python3 "$root/tests/xvfb/fake_web.py" "$work/port" "$work/web.log" &
web_pid=$!
for _ in $(seq 1 200); do
  [[ -s "$work/port" ]] && break
  sleep 0.05
done
[[ -s "$work/port" ]] || { echo "the loopback web server did not start" >&2; exit 1; }
export http_proxy="http://127.0.0.1:$(cat "$work/port")"
export no_proxy=""

ROOT="$root" BUILD="$build" WORK="$work" RUNS="$runs" python3 - <<'PY'
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

ROOT, BUILD, WORK = os.environ["ROOT"], os.environ["BUILD"], os.environ["WORK"]
RUNS = int(os.environ["RUNS"])
PROGRAMS = os.path.join(BUILD, "bench", "programs")
CLK_TCK = os.sysconf("SC_CLK_TCK")
sys.path.insert(0, os.path.join(ROOT, "tests", "xvfb"))
import fake_web  # noqa: E402  (the avatar the loopback server hands out)

lines = []


def report(name, value, floor, unit, fmt="{:.1f}"):
    """One figure against its floor: name: value (floor value) ratio x."""
    v, f = fmt.format(value) + unit, fmt.format(floor) + unit
    ratio = f"{value / floor:.2f}" if floor > 0 else "n/a"
    line = f"{name}: {v} ({f}) ratio {ratio} x"
    print(line, flush=True)
    lines.append(line)


def note(text):
    print("  " + text, flush=True)
    lines.append("  " + text)


def fail(text):
    sys.exit("bench: " + text)


# ---- a runnable folder with a role's saved files (GBK, as the game writes them) -------------
def write_ini(path, sections):
    text = ""
    for section, keys in sections:
        text += f"[{section}]\r\n" + "".join(f"{k}={v}\r\n" for k, v in keys)
    with open(path, "wb") as f:
        f.write(text.encode("gbk"))


def make_run_dir(name, programs):
    run = os.path.join(WORK, name)
    os.makedirs(run)
    for program in programs:
        shutil.copy2(program, run)
    for folder in ("map", "monster"):
        shutil.copytree(os.path.join(BUILD, "run", folder), os.path.join(run, folder))
    write_ini(os.path.join(run, "csh.tnw"), [("初始化", [("完成", "2333")])])
    write_ini(os.path.join(run, "js.tnw"), [
        ("个人信息", [("职业", "法师"), ("QQ", "12345"), ("角色名", "勇者abc"), ("等级", "1")]),
        ("军衔", [("阶级", "一星少尉")]),
        ("地图", [("位置", "新手村")]),
        ("属性", [("总血量", "120"), ("当前血量", "120"), ("总魔法", "50"), ("当前魔法", "50"),
                ("攻击", "15"), ("防御", "15"), ("当前经验", "0")]),
        ("进度", [("主线", "1")]),
        ("形象", [("当前形象", "银河奥特曼")]),
    ])
    write_ini(os.path.join(run, "jn.tnw"), [("当前技能", [("技能1", "重斩"), ("技能2", "格挡"),
                                                     ("技能3", "雷霆一击"), ("技能4", "死亡秒杀")])])
    write_ini(os.path.join(run, "hb.tnw"), [("货币", [("金钻", "0"), ("银币", "100")])])
    needs = ["50", "150", "350", "650", "1050", "1500", "2050", "3500", "4500", "5500", "6500",
             "7750", "10050", "12050", "14050", "16050", "19050", "23350", "50000"]
    write_ini(os.path.join(run, "dj.tnw"),
              [("升级所需经验", [(str(i + 1), n) for i, n in enumerate(needs)])])
    return run


run_dir = make_run_dir("run", [os.path.join(PROGRAMS, p) for p in
                               ("first_frame_game", "hall_creation", "animated_window")]
                       + [os.path.join(BUILD, "run", "tarnwyld")])
avatar = os.path.join(WORK, "avatar.png")
with open(avatar, "wb") as f:
    f.write(fake_web.avatar_png())
map_picture = os.path.join(run_dir, "map", "img", "新手村.tnw")


# ---- helpers ---------------------------------------------------------------------------------
def timed_run(argv):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd="/", stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=30)
    took = time.perf_counter() - start
    if done.returncode != 0:
        fail(f"{argv[0]} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return took


def numbers(argv, cwd="/"):
    done = subprocess.run(argv, cwd=cwd, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        fail(f"{argv[0]} ended with {done.returncode}: {done.stderr}")
    return [float(x) for x in done.stdout.split()]


def find_window(width, height, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                             capture_output=True, text=True).stdout.split()
        for wid in ids:
            geo = subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True,
                                 text=True).stdout
            if f"Geometry: {width}x{height}" in geo:
                return wid
        time.sleep(0.02)
    fail(f"no window of {width}x{height} appeared")


def cpu_ticks(pid):
    # utime and stime, fields 14 and 15 of /proc/<pid>/stat (after the parenthesised name).
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    # Voluntary context switches of every thread: how often the process went to sleep and woke.
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def on_cpu_ns(pid):
    # Nanoseconds on a CPU over every thread (schedstat), finer than the clock ticks of stat.
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def cpu_over(pid, seconds=3.0):
    """CPU of the process over the interval: (% of one core from utime+stime, precise %, wake-ups/s)."""
    t0, c0, w0, n0 = time.monotonic(), cpu_ticks(pid), wakeups(pid), on_cpu_ns(pid)
    time.sleep(seconds)
    t1, c1, w1, n1 = time.monotonic(), cpu_ticks(pid), wakeups(pid), on_cpu_ns(pid)
    span = t1 - t0
    return (100.0 * (c1 - c0) / CLK_TCK / span, 100.0 * (n1 - n0) / 1e9 / span, (w1 - w0) / span)


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    fail("no VmHWM")


# The hall's buttons, swept row by row at a hand's pace: 60 moves a second, 8 pixels apart.
HOVER_ROWS = (88, 152, 228, 276, 324, 520, 584)
HOVER_SPAN = (340, 930)
MOVES_PER_SECOND = 60


def hover_path(seconds):
    points, row, forward = [], 0, True
    while len(points) < seconds * MOVES_PER_SECOND:
        xs = range(HOVER_SPAN[0], HOVER_SPAN[1], 8)
        for x in (xs if forward else reversed(xs)):
            points.append((x, HOVER_ROWS[row % len(HOVER_ROWS)]))
        row, forward = row + 1, not forward
    return points[:int(seconds * MOVES_PER_SECOND)]


def cpu_while_hovering(pid, wid, seconds=5.0):
    """CPU of the process while xdotool sweeps the pointer across the window (one xdotool run)."""
    argv = ["xdotool"]
    for x, y in hover_path(seconds + 1.0):
        argv += ["mousemove", "--window", wid, str(x), str(y), "sleep",
                 f"{1.0 / MOVES_PER_SECOND:.4f}"]
    mover = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        return cpu_over(pid, seconds)
    finally:
        mover.kill()
        mover.wait()


def click(wid, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "sleep", "0.05",
                    "mousedown", "1", "sleep", "0.05", "mouseup", "1"], check=True)


print(f"# {RUNS} runs per timing, {os.cpu_count()} CPUs, display {os.environ['DISPLAY']}",
      flush=True)

# ---- start to first frame --------------------------------------------------------------------
game, floor = os.path.join(run_dir, "first_frame_game"), os.path.join(PROGRAMS, "empty_sdl_frame")
for _ in range(2):  # warm the page cache and the X server
    timed_run([game]), timed_run([floor])
game_times, floor_times = [], []
for _ in range(RUNS):  # interleaved, so drift in the machine's load hits both alike
    game_times.append(timed_run([game]))
    floor_times.append(timed_run([floor]))
report("start to first frame (median wall, ms)", statistics.median(game_times) * 1e3,
       statistics.median(floor_times) * 1e3, " ms")
note(f"game min {min(game_times) * 1e3:.1f} ms, floor min {min(floor_times) * 1e3:.1f} ms")

# ---- hall creation ---------------------------------------------------------------------------
hall = numbers([os.path.join(run_dir, "hall_creation"), str(RUNS + 1)], cwd="/")
decode = numbers([os.path.join(PROGRAMS, "hall_pictures_decode"), map_picture, avatar,
                  str(RUNS + 1)])
# The first hall of a process also opens fonts at new sizes and sets up libcurl: shown apart.
report("hall creation with a loopback avatar (median, ms)", statistics.median(hall[1:]) / 1e3,
       statistics.median(decode[1:]) / 1e3, " ms", "{:.2f}")
note(f"first hall of the process {hall[0] / 1e3:.2f} ms; first decode {decode[0] / 1e3:.2f} ms")

# ---- INI read and write ----------------------------------------------------------------------
ini_json = os.path.join(WORK, "ini.json")
subprocess.run([os.path.join(BUILD, "bench", "ini_bench"), "--benchmark_color=false",
                "--benchmark_min_time=0.2", f"--benchmark_out={ini_json}",
                "--benchmark_out_format=json"], cwd=WORK, check=True, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, timeout=120)
with open(ini_json) as f:
    ini = {b["name"]: b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"}


def ns(name):
    b = ini[name]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


report("INI read one key (ReadIniValue vs bare read, ns)", ns("BM_ReadIniValue"),
       ns("BM_BareRead"), " ns", "{:.0f}")
report("INI write one key (WriteIniValue vs bare atomic rewrite, us)",
       ns("BM_WriteIniValue/real_time") / 1e3, ns("BM_BareAtomicRewrite/real_time") / 1e3, " us")

# ---- the real game: idle start window, hall open (memory, idle) ------------------------------
proc = subprocess.Popen([os.path.join(run_dir, "tarnwyld")], cwd="/",
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    start_win = find_window(525, 424)
    time.sleep(0.5)
    idle_start = cpu_over(proc.pid)
    click(start_win, 262, 372)  # 开始游戏
    hall_win = find_window(951, 647)
    time.sleep(0.5)
    game_peak = peak_kb(proc.pid)
    idle_hall = cpu_over(proc.pid)
    hover = cpu_while_hovering(proc.pid, hall_win)
    # One attack in a real battle: the beam for 600 ms, then the hit for 888 ms.
    click(hall_win, 148, 378)  # 怪物1
    battle_win = find_window(775, 676)
    time.sleep(0.5)
    click(battle_win, 92, 520)  # 普通攻击
    attack = cpu_over(proc.pid, 1.4)
finally:
    proc.kill()
    proc.wait()
floor_out = numbers([os.path.join(PROGRAMS, "hall_pictures_window"), map_picture, avatar])
report("peak memory with the hall open (VmHWM, MiB)", game_peak / 1024, floor_out[0] / 1024,
       " MiB")
note(f"the hall's pictures decoded: {floor_out[1] / 1048576:.1f} MiB of the floor")

# ---- an idle empty SDL window (the floor of the idle figures) ---------------------------------
proc = subprocess.Popen([os.path.join(PROGRAMS, "empty_sdl_frame"), "--wait"], cwd="/",
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    find_window(525, 424)
    time.sleep(0.5)
    idle_floor = cpu_over(proc.pid)
finally:
    proc.kill()
    proc.wait()

proc = subprocess.Popen([os.path.join(PROGRAMS, "empty_sdl_frame"), "--wait", "951", "647"],
                        cwd="/", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    hover_floor = cpu_while_hovering(proc.pid, find_window(951, 647))
finally:
    proc.kill()
    proc.wait()

# ---- an animated picture ---------------------------------------------------------------------
proc = subprocess.Popen([os.path.join(run_dir, "animated_window"), "7000"], cwd="/",
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
try:
    find_window(775, 676)
    time.sleep(0.5)
    animated = cpu_over(proc.pid, 5.0)
    out, _ = proc.communicate(timeout=20)
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()
frames, span_ms = (float(x) for x in out.split())

report("idle CPU, start window (% of one core, utime+stime over 3 s)", idle_start[0],
       idle_floor[0], " %", "{:.2f}")
note(f"schedstat {idle_start[1]:.3f} % (floor {idle_floor[1]:.3f} %), "
     f"{idle_start[2]:.1f} wake-ups/s (floor {idle_floor[2]:.1f})")
report("idle CPU, hall open (% of one core, utime+stime over 3 s)", idle_hall[0], idle_floor[0],
       " %", "{:.2f}")
note(f"schedstat {idle_hall[1]:.3f} % (floor {idle_floor[1]:.3f} %), "
     f"{idle_hall[2]:.1f} wake-ups/s (floor {idle_floor[2]:.1f})")
report("CPU, battle window with the attack beam looping (% of one core over 5 s; "
       "floor: idle start window)", animated[0], idle_start[0], " %", "{:.2f}")
# The beam's eight frames stand 70 ms each: 1000 / 70 frames a second when none is dropped.
expected = span_ms / 70.0
note(f"schedstat {animated[1]:.3f} % (floor {idle_start[1]:.3f} %), {animated[2]:.1f} wake-ups/s; "
     f"{frames / span_ms * 1e3:.1f} frames presented/s of 14.3 due "
     f"({max(0.0, 1 - frames / expected) * 100:.0f} % dropped)")

report("CPU, real game during one attack, beam then hit (% of one core over 1.4 s; "
       "floor: idle start window)", attack[0], idle_start[0], " %", "{:.2f}")
note(f"schedstat {attack[1]:.3f} %, {attack[2]:.1f} wake-ups/s; the press's own handler "
     "(two saves) is inside the span")
report("CPU, pointer moving across the hall's buttons at 60 moves/s (% of one core over 5 s; "
       "floor: empty SDL window of the hall's size)", hover[0], hover_floor[0], " %", "{:.2f}")
note(f"schedstat {hover[1]:.3f} % (floor {hover_floor[1]:.3f} %), "
     f"{hover[2]:.1f} wake-ups/s (floor {hover_floor[2]:.1f})")

# ---- RESULTS.md ------------------------------------------------------------------------------
results = os.path.join(ROOT, "bench", "RESULTS.md")
# Notes written by hand below the figures ("## Notes" onwards) are kept.
notes = ""
if os.path.exists(results):
    with open(results, encoding="utf-8") as f:
        old = f.read()
    if "\n## Notes" in old:
        notes = old[old.index("\n## Notes"):]
with open(results, "w", encoding="utf-8") as f:
    f.write("# Benchmark results\n\n")
    f.write("Each figure is measured against its floor in the same run, printed as\n"
            "`name: value (floor value) ratio x`. Produced by `tools/bench.sh` "
            f"(BENCH_RUNS={RUNS}).\n\n")
    f.write(f"- date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}\n")
    f.write(f"- machine: {platform.machine()}, nproc {os.cpu_count()}, "
            f"load average {os.getloadavg()[0]:.1f} at the end of the run; "
            "Xvfb 1280x1024x24, no window manager\n")
    f.write("- build: build-bench, RelWithDebInfo\n\n")
    f.write("```\n" + "\n".join(lines) + "\n```\n")
    f.write(notes)
print(f"written to {results}")
PY
