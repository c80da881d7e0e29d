#!/usr/bin/env python3
"""Launch to a readable first page, measured from outside, against the mupdf viewer.

On a display of its own (Xvfb with a window manager), each program is started on the same book
while ffmpeg records the screen with wall-clock timestamps. A launch counts until the first frame
that equals the settled frame (the screen once nothing changes any more): the page is then on
screen as it stays. The programs take turns: Pagora reopening a book on its shelf (the ratio),
mupdf, and Pagora opening the book for the first time (a fresh home folder each time).

Then the memory of mupdf reading the book page by page to its end at 144 dpi (the 200 % of the
reader benchmark), to stand beside that benchmark's peak_rss_mb.

Prints "ratio first_page_vs_mupdf VALUE" and "figure NAME VALUE UNIT" lines (medians).

usage: first_page_vs_mupdf.py PAGORA [PDF] [--runs N] [--skip-memory]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

DEFAULT_BOOK = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"
SCREEN = (1280, 800)
# Recorded: a square where both programs show their page (mupdf at the top left, Pagora centred);
# the whole screen would cost the recorder a processor of the two this machine has.
REGION = (100, 100, 512, 512)
CAPTURE_SECONDS = 8
SETTLED_SECONDS = 1.5  # the last frames must agree this long for the screen to count as settled


def log(text):
    print("  " + text, file=sys.stderr, flush=True)


class Display:
    def __init__(self, number):
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.server = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("Xvfb did not start")
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def close(self):
        for process in (self.wm, self.server):
            process.terminate()
            process.wait()


def frames_of(path):
    """(wall-clock seconds, md5) of each captured frame."""
    frames = []
    with open(path) as file:
        for line in file:
            if line.startswith("#"):
                continue
            parts = [part.strip() for part in line.split(",")]
            if len(parts) >= 6:
                frames.append((int(parts[2]) / 1e6, parts[5]))
    return frames


def launch_time(display, command, env):
    """Seconds from launch to the first frame equal to the settled screen."""
    with tempfile.TemporaryDirectory() as work:
        record = os.path.join(work, "frames.txt")
        capture = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "x11grab", "-framerate", "60",
             "-video_size", f"{REGION[2]}x{REGION[3]}", "-t", str(CAPTURE_SECONDS),
             "-i", f"{display.name}+{REGION[0]},{REGION[1]}",
             "-copyts", "-fps_mode", "passthrough", "-enc_time_base", "1/1000000", "-flush_packets", "1", "-f", "framemd5", record],
            env=display.env)
        # Launch once the recording runs.
        deadline = time.time() + 10
        while time.time() < deadline and not (os.path.exists(record) and frames_of(record)):
            time.sleep(0.01)
        started = time.time()
        program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        capture.wait()
        program.terminate()
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        frames = [frame for frame in frames_of(record) if frame[0] >= started]
    if not frames:
        raise RuntimeError("no frames recorded")
    settled = frames[-1][1]
    unchanged_since = next(t for t, md5 in reversed(frames) if md5 != settled) if any(
        md5 != settled for _, md5 in frames) else frames[0][0]
    if frames[-1][0] - unchanged_since < SETTLED_SECONDS:
        raise RuntimeError("the screen did not settle")
    first = next(t for t, md5 in frames if md5 == settled)
    return first - started


def mupdf_peak_rss_mb(display, book, pages):
    """mupdf at 144 dpi turning every page of the book; its peak resident memory."""
    viewer = subprocess.Popen(["mupdf", "-r", "144", book, "1"], env=display.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    # The window manager gives the new window the focus: the keys go to it.
    for _ in range(0, pages, 50):
        subprocess.run(["xdotool", "key", "--delay", "15"] + ["Next"] * 50, env=display.env, timeout=120)
    time.sleep(1)
    peak = 0
    with open(f"/proc/{viewer.pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1]) / 1024
    viewer.terminate()
    viewer.wait()
    return peak


def page_count(book):
    info = subprocess.run(["mutool", "info", book], capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pagora")
    parser.add_argument("book", nargs="?", default=DEFAULT_BOOK)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--skip-memory", action="store_true")
    args = parser.parse_args()
    for tool in ("ffmpeg", "mupdf", "Xvfb", "openbox", "xdotool", "xdpyinfo"):
        if not shutil.which(tool):
            print(f"first_page_vs_mupdf: {tool} is missing (make bench installs it)", file=sys.stderr)
            return 1
    display = Display(170 + os.getpid() % 50)
    ours, cold, theirs = [], [], []
    # A home folder where the book is on the shelf already (reopening a book, the usual case), and
    # a fresh one for each first opening (the book joins the shelf: its file is hashed first).
    shelf_home = tempfile.mkdtemp(prefix="pagora-bench-home-")

    def pagora_env(home):
        return dict(display.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                    XDG_RUNTIME_DIR=home)

    try:
        launch_time(display, [args.pagora, args.book], pagora_env(shelf_home))  # puts the book on the shelf
        for run in range(args.runs):
            order = ["pagora", "mupdf", "first"] if run % 2 == 0 else ["first", "mupdf", "pagora"]
            for which in order:
                if which == "pagora":
                    ours.append(launch_time(display, [args.pagora, args.book], pagora_env(shelf_home)))
                    log(f"run {run + 1}: Pagora {ours[-1] * 1000:.0f} ms")
                elif which == "first":
                    home = tempfile.mkdtemp(prefix="pagora-bench-home-")
                    cold.append(launch_time(display, [args.pagora, args.book], pagora_env(home)))
                    shutil.rmtree(home, ignore_errors=True)
                    log(f"run {run + 1}: Pagora, first opening {cold[-1] * 1000:.0f} ms")
                else:
                    theirs.append(launch_time(display, ["mupdf", args.book], display.env))
                    log(f"run {run + 1}: mupdf {theirs[-1] * 1000:.0f} ms")
        print(f"ratio first_page_vs_mupdf {statistics.median(ours) / statistics.median(theirs):.3f}")
        print(f"figure first_page_ms {statistics.median(ours) * 1000:.0f} ms")
        print(f"figure first_page_first_opening_ms {statistics.median(cold) * 1000:.0f} ms")
        print(f"figure first_page_mupdf_ms {statistics.median(theirs) * 1000:.0f} ms", flush=True)
        if not args.skip_memory:
            print(f"figure mupdf_peak_rss_mb {mupdf_peak_rss_mb(display, args.book, page_count(args.book)):.0f} MB")
    finally:
        shutil.rmtree(shelf_home, ignore_errors=True)
        display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
