#!/usr/bin/env python3
"""Times each fuzz target on its seeds made large: every seed grown to about SIZE bytes and to
twice that, by repeating what it holds most of (the longest JSON list, or the whole text). A reader
that takes linear time takes about twice as long on the second; one that takes more is reported.
Usage: growth.py BUILD_DIR [SIZE]. Exits 1 when a reader grows faster than linearly."""
import json, os, subprocess, sys, tempfile, time
from pathlib import Path

build = Path(sys.argv[1])
size = int(sys.argv[2]) if len(sys.argv) > 2 else 1 << 19
# Bytes ahead of the reader's own input, which tell a target what to do with it.
prefix = {"fuzz_answers": 1, "fuzz_chat": 1, "fuzz_ranges": 2}
# How texts that are not JSON are put one after another and stay one input of the same kind.
joiner = {"fuzz_ranges": b",", "fuzz_launch": b"\n", "fuzz_markdown": b"\n\n", "fuzz_chat": b"\n"}
env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", QT_QPA_PLATFORM="offscreen")


def longest_list(value, path=()):
    best = (len(value), path) if isinstance(value, list) else (-1, path)
    children = value.items() if isinstance(value, dict) else enumerate(value) if isinstance(value, list) else []
    for key, child in children:
        best = max(best, longest_list(child, path + (key,)), key=lambda b: b[0])
    return best


def grown(name, body, times):
    try:
        value = json.loads(body)
        count, path = longest_list(value)
        if count > 0:
            grown_value = json.loads(body)
            holder = grown_value
            for key in path[:-1]:
                holder = holder[key]
            items = holder[path[-1]] if path else grown_value
            items *= times
            return json.dumps(grown_value, ensure_ascii=False).encode()
    except (ValueError, UnicodeDecodeError):
        pass
    return joiner.get(name, b"").join([body] * times)


def seconds(exe, data):
    with tempfile.NamedTemporaryFile(delete=False) as file:
        file.write(data)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        done = subprocess.run([str(exe), file.name], env=env, capture_output=True)
        took = time.perf_counter() - start
        if done.returncode != 0:
            sys.stderr.write(done.stderr.decode(errors="replace")[-2000:])
            raise SystemExit(f"{exe.name} failed on a grown input ({len(data)} bytes, kept in {file.name})")
        best = took if best is None else min(best, took)
    os.unlink(file.name)
    return best


status = 0
print(f"{'target':17} {'seed':16} {'bytes':>9} {'ms':>8} {'bytes x2':>9} {'ms':>8} {'ratio':>6}")
for exe in sorted((build / "fuzz").glob("fuzz_*")):
    if not exe.is_file() or not os.access(exe, os.X_OK):
        continue
    name = exe.name
    start_up = seconds(exe, b"")
    for seed in sorted((Path("fuzz/corpus") / name).glob("*")):
        raw = seed.read_bytes()
        head, body = raw[: prefix.get(name, 0)], raw[prefix.get(name, 0):]
        if len(body) < 8:
            continue
        times = max(1, size // len(body))
        one = head + grown(name, body, times)
        two = head + grown(name, body, 2 * times)
        t1 = max(seconds(exe, one) - start_up, 1e-3)
        t2 = max(seconds(exe, two) - start_up, 1e-3)
        ratio = t2 / t1
        # Twice the input may take up to three times as long before it counts: the measure is noisy
        # at a few milliseconds; quadratic time gives four.
        slow = ratio > 3 and t2 > 0.05
        status |= slow
        print(f"{name:17} {seed.name[:16]:16} {len(one):9} {t1*1000:8.1f} {len(two):9} {t2*1000:8.1f} {ratio:6.2f}"
              + ("  MORE THAN LINEAR" if slow else ""))
sys.exit(status)
