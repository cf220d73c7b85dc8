#!/usr/bin/env python3
"""Times a whole run against FFTW's replay of the same engine calls, paired.

Usage: bench/paired_whole_run.py BUILD_DIR KERNEL_SET [ROUNDS]

Each round runs bench_whole_run on the kernel set (Avx512, Avx2Fma or
Portable) as a process of its own, then bench_fft's two FFTW replays (at
power-of-two and at 2^a 3^b 5^c sizes); the rounds alternate, so a machine
that slows down or speeds up weighs on both sides of each ratio alike. The
whole run's time is the processor time the kernel accounted to the process,
start-up included; FFTW's is what bench_fft reports for the replay alone,
its planning left out. Prints every round and the median ratios.
"""
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile


def child_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def replay_ms(output, sizes):
    found = re.search(r"BM_ReplayFftw/smooth:%d\s+\S+ ms\s+(\S+) ms" % sizes,
                      output)
    if found is None:
        sys.exit("no FFTW replay in bench_fft's output (built without FFTW?)")
    return float(found.group(1))


def main():
    # The programs run in a scratch folder: a relative build folder is taken
    # from where the script was started.
    build, kernel_set = os.path.abspath(sys.argv[1]), sys.argv[2]
    # Every program of every round runs on one and the same processor: on a
    # shared machine two processors can differ in speed by a third for
    # minutes at a time, and a round whose two sides ran on different ones
    # would measure that instead.
    if hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    scratch = tempfile.mkdtemp(prefix="df_paired_")
    rows = []
    for _ in range(rounds):
        before = child_seconds()
        subprocess.run([os.path.join(build, "bench_whole_run"), kernel_set],
                       cwd=scratch, check=True)
        whole = (child_seconds() - before) * 1000
        output = subprocess.run(
            [os.path.join(build, "bench_fft"),
             "--benchmark_filter=BM_ReplayFftw", "--benchmark_min_time=1.5"],
            cwd=scratch, check=True, capture_output=True, text=True).stdout
        rows.append((whole, replay_ms(output, 0), replay_ms(output, 1)))
        print("whole run %.1f ms, FFTW power of two %.0f ms, FFTW 2^a3^b5^c "
              "%.0f ms" % rows[-1], flush=True)
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    os.rmdir(scratch)
    print("median ratios over %d rounds: whole run / FFTW power of two %.3f, "
          "whole run / FFTW 2^a3^b5^c %.3f" % (
              len(rows),
              statistics.median(w / p for w, p, _ in rows),
              statistics.median(w / s for w, _, s in rows)))


if __name__ == "__main__":
    main()
