#!/usr/bin/env python3
"""Runs kolvex and zandry on both arithmetic paths through pseudo-terminals, in rounds of short runs
interleaved with the reference loops, and prints one table of passes per second.

usage: measure_runs.py BUILD_DIR [--rounds N] [--run-seconds S] [--label TEXT]

Each program is started once per path on a terminal of its own (80x25) and answers the terminal
queries it sends at start-up. A round runs the libm powl loop once, then for every program the two
x87 references (the minimal sequence that gives the pass's results, and raw_x87_pass, the program's
own instructions with nothing around them) for half of S each and one run of the program: a key
starts the run, another stops it after S seconds, and the report line is read from the screen. The
rates are the programs' own: the sum of the counts of all rounds over the sum of their seconds. The
ratio to a reference is the median, over the rounds, of the reference's time a pass (timed just
before the run) over the run's own, so that a round disturbed by other work on a shared machine
does not sway it. The load average before and after says how busy the machine was. A run must stay
below the single's count ceiling of 16,777,216 passes, or its rate no longer counts every pass;
such a run is reported and left out.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

CEILING = 16777216.0
ANSI = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[^\[])")
REPORT = re.compile(
    rb"Counts,Seconds,Counts/Sec:\s+(\S+)\s+(\S+)\s+(\S+)\s+Press <Esc> to quit")


class Program:
    """One program on its own pseudo-terminal."""

    def __init__(self, path, no87):
        self.name = os.path.basename(path)
        self.path_name = "emulator (NO87)" if no87 else "coprocessor"
        env = dict(os.environ, TERM="xterm")
        env.pop("NO87", None)
        if no87:
            env["NO87"] = ""
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(path, [path], env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.seen = b""  # the screen's bytes since the last report, escape sequences blanked
        self.counts = 0.0
        self.seconds = 0.0
        self.runs = 0
        self.dropped = 0
        self.reference_ns = {"minimal": [], "raw": []}  # timed just before each run
        self.ratios = {"minimal": [], "raw": []}  # of each run to those references

    def pump(self, timeout):
        """Reads what the program wrote within `timeout` seconds; answers its terminal queries."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise RuntimeError(f"{self.name} ended unexpectedly")
        if b"\x1b[6n" in data:
            os.write(self.fd, b"\x1b[1;1R")
        if b"\x1b[c" in data:
            os.write(self.fd, b"\x1b[?62c")
        self.seen += ANSI.sub(b" ", data)

    def wait_for(self, pattern, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            match = pattern.search(self.seen)
            if match:
                return match
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"{self.name}: no {pattern.pattern!r} within {timeout} s")
            self.pump(left)

    def start(self):
        self.wait_for(re.compile(rb"Press any key to start"))
        self.seen = b""

    def run(self, seconds):
        """One run: a key starts (or restarts) it, another stops it; the report is read."""
        os.write(self.fd, b"a")
        self.wait_for(re.compile(rb"Running\s+Press any key to stop"))
        time.sleep(seconds)
        os.write(self.fd, b"s")
        match = self.wait_for(REPORT)
        self.seen = self.seen[match.end():]
        counts, seconds_shown = float(match.group(1)), float(match.group(2))
        if counts >= CEILING or seconds_shown <= 0:
            self.dropped += 1
            return
        self.counts += counts
        self.seconds += seconds_shown
        self.runs += 1
        ns = seconds_shown * 1e9 / counts
        for loop, times in self.reference_ns.items():
            self.ratios[loop].append(times[-1] / ns)

    def stop(self):
        os.write(self.fd, b"\x1b")
        deadline = time.monotonic() + 5.0
        while time.monotonic() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            try:
                self.pump(0.05)
            except RuntimeError:
                pass
        else:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def reference(build, seconds, loop):
    """The nanoseconds a pass of one reference loop (minimal, raw or powl) takes."""
    out = subprocess.run([os.path.join(build, "reference_loops"), str(seconds), loop],
                         check=True, capture_output=True, text=True).stdout
    values = dict(line.split() for line in out.splitlines())
    return float(values["powl_ns" if loop == "powl" else f"{loop}_x87_ns"])


def processor_name():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--run-seconds", type=float, default=0.5)
    parser.add_argument("--label", default="")
    args = parser.parse_args()

    programs = [Program(os.path.join(args.build, name), no87)
                for no87 in (False, True) for name in ("kolvex", "zandry")]
    powl_ns = []
    load_before = os.getloadavg()[0]
    try:
        for p in programs:
            p.start()
        for _ in range(args.rounds):
            powl_ns.append(reference(args.build, args.run_seconds / 2, "powl"))
            for p in programs:
                for loop, times in p.reference_ns.items():
                    times.append(reference(args.build, args.run_seconds / 2, loop))
                p.run(args.run_seconds)
    finally:
        for p in programs:
            p.stop()

    load_after = os.getloadavg()[0]
    libm = sum(powl_ns) / len(powl_ns)
    title = f"{processor_name()}" + (f", {args.label}" if args.label else "")
    print(title)
    print(f"{args.rounds} rounds of {args.run_seconds:g} s runs; load average "
          f"{load_before:.1f} before, {load_after:.1f} after ({os.cpu_count()} processors)")
    for loop, name in (("minimal", "minimal x87 sequence"), ("raw", "raw_x87_pass")):
        times = [ns for p in programs for ns in p.reference_ns[loop]]
        print(f"{name}: {statistics.median(times):.1f} ns a pass "
              f"(range {min(times):.1f}-{max(times):.1f})")
    print(f"libm powl loop: {libm:.0f} ns a pass")
    print()
    print("| build  | path            | passes/s   | ns/pass | vs minimal x87 | vs raw_x87_pass "
          "| vs powl |")
    print("| ------ | --------------- | ---------- | ------- | -------------- | --------------- "
          "| ------- |")
    for p in programs:
        if p.runs == 0:
            print(f"| {p.name:<6} | {p.path_name:<15} | (every run reached the ceiling) |")
            continue
        rate = p.counts / p.seconds
        ns = 1e9 / rate
        print(f"| {p.name:<6} | {p.path_name:<15} | {rate:>10,.0f} | {ns:>7.1f} | "
              f"{statistics.median(p.ratios['minimal']):>14.3f} | "
              f"{statistics.median(p.ratios['raw']):>15.3f} | {libm / ns:>7.1f} |")
    dropped = sum(p.dropped for p in programs)
    if dropped:
        print(f"\n{dropped} run(s) reached the count ceiling and were left out: "
              "shorten --run-seconds", file=sys.stderr)


if __name__ == "__main__":
    main()
