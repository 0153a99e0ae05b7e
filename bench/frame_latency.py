"""frame_latency.py PROGRAM_PID XVFB_PID SECONDS: the time from each sensor frame to its pixels
on the window, read with user-space probes (perf, as root) over SECONDS of the running program.

Three moments of every frame:
  - ready: the capture thread's wait for the sensor (xnWaitAnyUpdateAll in OpenNI) returns with
    the new maps, just before the frame is announced to the window;
  - sent: the user-interface thread hands the window's picture to the X server
    (xcb_shm_put_image);
  - shown: the X server has copied that picture into the window (the return of its fbPutImage).
A frame whose announcement is overtaken by the next one (no picture sent between two waits) is
counted as overtaken; the last frame of the recording is left out. Prints the median, 90th
percentile and largest ready-to-shown and ready-to-sent times in milliseconds."""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# Probes are named for the whole machine, and no two may share an event name even in different
# groups: each run takes its own group and names.
RUN = os.getpid()
GROUP = f"saltiro_latency_{RUN}"


def library_of(pid, name):
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            path = line.split()[-1]
            if os.path.basename(path).startswith(name):
                return path
    raise SystemExit(f"{name} is not loaded by process {pid}")


def probes(perf, *arguments, check=False):
    subprocess.run([perf, "probe", "-q", *arguments], check=check,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def add_probe(perf, binary, event, function):
    probes(perf, "-x", binary, "-a", f"{GROUP}:{event}_{RUN}={function}", check=True)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    program_pid, xvfb_pid, seconds = sys.argv[1], sys.argv[2], sys.argv[3]
    perf = shutil.which("perf")
    if perf is None or os.geteuid() != 0:
        print("update to pixels: not measured (needs perf and root for its probes)")
        return
    descriptor, data = tempfile.mkstemp(suffix=".perf")
    os.close(descriptor)
    try:
        add_probe(perf, library_of(program_pid, "libOpenNI.so"), "ready", "xnWaitAnyUpdateAll%return")
        add_probe(perf, library_of(program_pid, "libxcb-shm.so"), "sent", "xcb_shm_put_image")
        add_probe(perf, os.readlink(f"/proc/{xvfb_pid}/exe"), "shown", "fbPutImage%return")
        subprocess.run([perf, "record", "-q", "-e", f"{GROUP}:*", "-p", f"{program_pid},{xvfb_pid}",
                        "-o", data, "--", "sleep", seconds],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        script = subprocess.run([perf, "script", "-i", data, "-F", "time,event"], check=True,
                                capture_output=True, text=True).stdout
    finally:
        probes(perf, "-d", f"{GROUP}:*")
        if os.path.exists(data):
            os.remove(data)

    events = []
    for line in script.splitlines():
        match = re.match(rf"\s*([\d.]+):\s+{GROUP}:([a-z]+)_{RUN}(?:__return)?:", line)
        if match:
            events.append((float(match.group(1)), match.group(2)))
    events.sort()
    # A picture sent in pieces is shown when its last piece is: each frame ends at the last
    # copy into the window before the next frame is ready.
    to_shown, to_sent = [], []
    dropped = 0
    ready = sent = shown = None

    def close_frame():
        if shown is not None:
            to_sent.append((sent - ready) * 1000)
            to_shown.append((shown - ready) * 1000)

    for time, kind in events:
        if kind == "ready":
            close_frame()
            if ready is not None and sent is None:
                dropped += 1
            ready, sent, shown = time, None, None
        elif kind == "sent" and ready is not None and sent is None:
            sent = time
        elif kind == "shown" and sent is not None:
            shown = time
    if not to_shown:
        print("update to pixels: no frame reached the window")
        return
    print(f"update to pixels over {len(to_shown)} frames ({dropped} overtaken): "
          f"median {statistics.median(to_shown):.2f} ms, 90th percentile "
          f"{percentile(to_shown, 0.9):.2f} ms, largest {max(to_shown):.2f} ms; "
          f"of which to the picture's hand-over to the X server: median "
          f"{statistics.median(to_sent):.2f} ms, 90th percentile {percentile(to_sent, 0.9):.2f} ms")


if __name__ == "__main__":
    main()
