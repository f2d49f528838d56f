#!/usr/bin/env python3
"""Whole-process time and peak memory of the thumbnailer against the tools a desktop would
otherwise run, on documents made with samples/make-samples (a grainy, photo-like preview):

  start-up  a 64 x 48 preview at -s 256     vs  djpeg decoding the same JPEG to /dev/null
  2 MP      a 1732 x 1155 preview at -s 256 vs  gdk-pixbuf-thumbnailer -s 256 on the same JPEG
  24 MP     a 6000 x 4000 preview at -s 256 vs  djpeg decoding the same JPEG to /dev/null
  photo     a camera JPEG given with --photo (each one a row), wrapped into a document,
            at -s 256 vs gdk-pixbuf-thumbnailer -s 256 on the same JPEG

    bench/thumbnail_process.py [--build DIR] [--runs 9] [--only startup|2mp|24mp|photo]
                               [--photo FILE.jpg ...]

Each pair runs alternately; the report gives the median wall and CPU times (CPU time is the
steadier figure on a shared machine), their ratios against the goal, and the peak resident
memory of each, from the kernel's accounting of the child process (which counts the forked
Python process before the program starts: about 15 MiB is the floor).
"""
import argparse
import os
import shutil
import statistics
import struct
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


def preview_of(doc):
    """The JPEG stored behind the 1024-byte header block, cut to the header's length."""
    with open(doc, "rb") as f:
        data = f.read()
    at = data.index(b"\0") + 1 + 2                    # magic, version
    at = data.index(b"\0", at) + 1 + 2 + 2            # title, two 16-bit fields
    (length,) = struct.unpack_from("<I", data, at)
    return data[1024:1024 + length]


def document_of(jpeg_path, doc, maker, tmp):
    """A document made by the sample writer with its preview swapped for the given JPEG."""
    subprocess.run([maker, "--big", doc, "16", "16"], check=True)
    with open(doc, "rb") as f:
        header = bytearray(f.read(1024))
    at = header.index(b"\0") + 1 + 2
    at = header.index(b"\0", at) + 1 + 2 + 2
    with open(jpeg_path, "rb") as f:
        jpeg = f.read()
    struct.pack_into("<I", header, at, len(jpeg))
    with open(doc, "wb") as f:
        f.write(bytes(header) + jpeg)


def measure(name, ours, peer, peer_name, runs, goal, memory_goal=None):
    run(ours)  # warm the page cache
    run(peer)
    t_ours, c_ours, m_ours, t_peer, c_peer, m_peer = [], [], [], [], [], []
    for _ in range(runs):
        t, c, m = run(ours)
        t_ours.append(t)
        c_ours.append(c)
        m_ours.append(m)
        t, c, m = run(peer)
        t_peer.append(t)
        c_peer.append(c)
        m_peer.append(m)
    med = statistics.median
    print(f"{name}")
    print(f"  PigmoraImageThumbnail   wall {med(t_ours) * 1000:7.1f} ms  cpu {med(c_ours) * 1000:7.1f} ms"
          f"  peak {max(m_ours):6.1f} MiB")
    print(f"  {peer_name:<23} wall {med(t_peer) * 1000:7.1f} ms  cpu {med(c_peer) * 1000:7.1f} ms"
          f"  peak {max(m_peer):6.1f} MiB")
    print(f"  ratio: wall {med(t_ours) / med(t_peer):.3f}, cpu {med(c_ours) / med(c_peer):.3f}"
          + (f"   (goal <= {goal})" if goal else "   (for reference)"))
    if memory_goal is not None:
        print(f"  thumbnailer peak memory {max(m_ours) * 1.048576:.1f} MB   (goal <= {memory_goal} MB)")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--only", choices=["startup", "2mp", "24mp", "photo"])
    parser.add_argument("--photo", action="append", default=[], help="a camera JPEG to add as a row")
    args = parser.parse_args()

    thumbnailer = os.path.join(args.build, "vantoria/PigmoraImageThumbnail/PigmoraImageThumbnail")
    maker = os.path.join(args.build, "samples/make-samples")
    for tool in (thumbnailer, maker):
        if not os.path.exists(tool):
            sys.exit(f"missing {tool}: build first")
    for tool in ("djpeg", "gdk-pixbuf-thumbnailer"):
        if shutil.which(tool) is None:
            sys.exit(f"missing {tool}: scripts/install-deps installs it")

    rows = [
        ("startup", 64, 48, "djpeg", None),
        ("2mp", 1732, 1155, "gdk-pixbuf-thumbnailer", "1.0"),
        ("24mp", 6000, 4000, "djpeg", "1.15"),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for key, width, height, peer, goal in rows:
            if args.only and args.only != key:
                continue
            doc = os.path.join(tmp, f"{key}.vtz")
            jpeg = os.path.join(tmp, f"{key}.jpg")
            subprocess.run([maker, "--big", doc, str(width), str(height)], check=True)
            with open(jpeg, "wb") as f:
                f.write(preview_of(doc))
            ours = [thumbnailer, "-s", "256", doc, os.path.join(tmp, "ours.png")]
            if peer == "djpeg":
                theirs = ["djpeg", "-outfile", "/dev/null", jpeg]
            else:
                theirs = [peer, "-s", "256", jpeg, os.path.join(tmp, "theirs.png")]
            name = f"{key}: {width}x{height} ({width * height / 1e6:.2f} MP) preview, -s 256, {args.runs} runs each"
            measure(name, ours, theirs, peer if peer == "djpeg" else "gdk-pixbuf-thumbnailer", args.runs, goal,
                    100 if key == "24mp" else None)
        if args.only in (None, "photo"):
            for index, photo in enumerate(args.photo):
                doc = os.path.join(tmp, f"photo{index}.vtz")
                document_of(photo, doc, maker, tmp)
                ours = [thumbnailer, "-s", "256", doc, os.path.join(tmp, "ours.png")]
                theirs = ["gdk-pixbuf-thumbnailer", "-s", "256", photo, os.path.join(tmp, "theirs.png")]
                measure(f"photo: {os.path.basename(photo)}, -s 256, {args.runs} runs each", ours, theirs,
                        "gdk-pixbuf-thumbnailer", args.runs, "1.0")


if __name__ == "__main__":
    main()
