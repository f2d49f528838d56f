#!/usr/bin/env python3
"""Whole-process time and peak memory of the thumbnailer on a document with a large JPEG
preview, against djpeg decoding the same JPEG to /dev/null.

    bench/thumbnail_process.py [--build DIR] [--width 6000 --height 4000] [--runs 7]

Runs both commands alternately and reports the median wall and CPU times (CPU time is the
steadier figure on a shared machine), their ratios, and the peak resident memory of each,
from the kernel's accounting of the child process.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    stderr = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{cmd[0]} failed: {stderr}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0  # s, s, MiB


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--width", type=int, default=6000)
    parser.add_argument("--height", type=int, default=4000)
    parser.add_argument("--size", default="256")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    thumbnailer = os.path.join(args.build, "vantoria/PigmoraImageThumbnail/PigmoraImageThumbnail")
    maker = os.path.join(args.build, "samples/make-samples")
    for tool in (thumbnailer, maker):
        if not os.path.exists(tool):
            sys.exit(f"missing {tool}: build first")

    with tempfile.TemporaryDirectory() as tmp:
        doc = os.path.join(tmp, "big.vtz")
        jpeg = os.path.join(tmp, "big.jpg")
        png = os.path.join(tmp, "big.png")
        subprocess.run([maker, "--big", doc, str(args.width), str(args.height)], check=True)
        with open(doc, "rb") as f:
            data = f.read()
        # The preview length sits behind the magic, version, title and two 16-bit fields.
        with open(jpeg, "wb") as f:
            f.write(data[1024:])
        body = 64
        with open(jpeg, "r+b") as f:
            f.truncate(len(data) - 1024 - body)

        ours, peer, ours_cpu, peer_cpu, ours_mem, peer_mem = [], [], [], [], [], []
        run([thumbnailer, "-s", args.size, doc, png])  # warm the page cache
        for _ in range(args.runs):
            t, c, m = run([thumbnailer, "-s", args.size, doc, png])
            ours.append(t)
            ours_cpu.append(c)
            ours_mem.append(m)
            t, c, m = run(["djpeg", "-outfile", "/dev/null", jpeg])
            peer.append(t)
            peer_cpu.append(c)
            peer_mem.append(m)

    mp = args.width * args.height / 1e6
    print(f"preview {args.width}x{args.height} ({mp:.1f} MP), thumbnail -s {args.size}, {args.runs} runs each")
    med = statistics.median
    print(f"PigmoraImageThumbnail    wall {med(ours) * 1000:7.1f} ms  cpu {med(ours_cpu) * 1000:7.1f} ms"
          f"  peak {max(ours_mem):6.1f} MiB")
    print(f"djpeg -outfile /dev/null wall {med(peer) * 1000:7.1f} ms  cpu {med(peer_cpu) * 1000:7.1f} ms"
          f"  peak {max(peer_mem):6.1f} MiB")
    print(f"ratio thumbnailer / djpeg: wall {med(ours) / med(peer):.3f}, cpu {med(ours_cpu) / med(peer_cpu):.3f}"
          f"   (target <= 1.35)")
    print(f"thumbnailer peak memory: {max(ours_mem) * 1.048576:.1f} MB   (target <= 150 MB)")


if __name__ == "__main__":
    main()
