"""thread_cpu.py PID SECONDS MODE: each thread's share of one core over SECONDS, from
/proc/PID/task/*/stat, with the CPU time per frame at the sensor's 15 frames a second and the
process's resident memory at the end; one line per thread that used any time."""
import os
import sys
import time

FRAMES_PER_SECOND = 15


def thread_times(pid):
    times = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        rest = stat[stat.rindex(")") + 2:].split()
        # Fields 14 and 15 of the line (user and system time) are 12 and 13 after the name.
        times[tid] = (name, int(rest[11]) + int(rest[12]))
    return times


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    pid, seconds, mode = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    ticks = os.sysconf("SC_CLK_TCK")
    before = thread_times(pid)
    start = time.monotonic()
    time.sleep(seconds)
    after = thread_times(pid)
    elapsed = time.monotonic() - start
    rss = resident_kib(pid)
    rows = []
    for tid, (name, used) in after.items():
        delta = used - before.get(tid, (name, 0))[1]
        if delta > 0:
            rows.append((delta, f"{name}/{tid}" if tid != pid else f"{name} (ui)"))
    for delta, label in sorted(rows, reverse=True):
        cpu_seconds = delta / ticks
        percent = 100.0 * cpu_seconds / elapsed
        per_frame = 1000.0 * cpu_seconds / (elapsed * FRAMES_PER_SECOND)
        print(f"{mode:<10} {label:<16} {percent:8.2f} {per_frame:12.3f} {rss:10d}")


main()
