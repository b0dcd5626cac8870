#!/usr/bin/python3
"""kzmeasure: passes per second of kolvex and zandry on each arithmetic path, through a terminal.

Each program runs on a pseudo-terminal of its own (80 x 25), once per path: the coprocessor, and the
emulator through NO87 (a processor without an x87 has the emulator alone). A round gives every
program and path S seconds of counting, in runs short enough to stay below the count ceiling (a
run's count is a single: it stops growing at 16,777,216). The rates are the programs' own figures:
the counts of the runs over their seconds. The spread is the range of the rounds' rates over the
rate of all rounds.
"""

import argparse
import ctypes
import fcntl
import json
import math
import os
import platform
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

VERSION = "@PROJECT_VERSION@"
PROGRAMS = ("kolvex", "zandry")
CEILING = 16777216.0
# A run lasts at most this part of the time to the ceiling at the rate seen in the trial run.
CEILING_SHARE = 0.5
SHORTEST_RUN = 0.05
# How long a program may take to show what a run shows, unless --answer-seconds says otherwise.
ANSWER_SECONDS = 10.0
ANSI = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[^\[])")
BANNER = re.compile(rb"Press any key to start")
RUNNING = re.compile(rb"Running\s+Press any key to stop")
REPORT = re.compile(
    rb"Counts,Seconds,Counts/Sec:\s+(\S+)\s+(\S+)\s+(\S+)\s+Press <Esc> to quit")


class NoAnswer(Exception):
    """A program that ended or did not show what was expected; the message says what it printed."""


def positive_int(text):
    value = int(text)
    if value < 1:
        raise ValueError(text)
    return value


def positive_seconds(text):
    value = float(text)
    if not math.isfinite(value) or value < 0.1 or value > 3600:
        raise ValueError(text)
    return value


positive_int.__name__ = "count"
positive_seconds.__name__ = "seconds (0.1 to 3600)"


def set_death_signal():
    """In a child: the kernel ends it should this process die without cleaning up (SIGKILL)."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        pr_set_pdeathsig = 1
        libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)
    except (OSError, AttributeError):
        pass


class Program:
    """One program on one path, on a pseudo-terminal of its own."""

    def __init__(self, path, name, path_name, no87, answer_seconds=ANSWER_SECONDS):
        self.name, self.path_name, self.no87 = name, path_name, no87
        self.answer_seconds = answer_seconds
        self.label = f"{name} ({path_name})"
        self.pid = self.fd = None
        self.seen = b""  # the screen's text since the last report, escape sequences blanked
        self.printed = b""  # the last of what it wrote, for the report of a wrong answer
        self.run_seconds = None
        self.round_counts, self.round_seconds = [], []
        self.dropped = 0
        self.at_prompt = False  # at the decision prompt, where Esc ends it
        env = dict(os.environ, TERM="xterm")
        env.pop("NO87", None)
        if no87:
            env["NO87"] = ""
        # The terminal has its size before the program can ask for it.
        fd, terminal = os.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        pid = os.fork()
        if pid == 0:
            try:
                os.close(fd)
                os.setsid()
                fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
                for standard in (0, 1, 2):
                    os.dup2(terminal, standard)
                os.close(terminal)
                set_death_signal()
                for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE,
                               signal.SIGQUIT):
                    signal.signal(number, signal.SIG_DFL)
                os.execve(path, [path], env)
            except OSError as error:
                os.write(2, f"cannot start {path}: {error.strerror}\r\n".encode())
            os._exit(127)
        os.close(terminal)
        self.pid, self.fd = pid, fd

    def fail(self, what):
        # The screen's text, its escape sequences as blanks, other controls made visible.
        text = ANSI.sub(b" ", self.printed[-2000:]).decode("utf-8", "replace")
        text = text.replace("\r\n", "\n").replace("\r", "\n")
        shown = "".join(c if c.isprintable() or c == "\n" else repr(c)[1:-1] for c in text)
        return NoAnswer(f"{self.label} {what}; it printed:\n{shown.strip()}")

    def pump(self, timeout):
        """Reads what the program wrote within `timeout` seconds and answers its terminal queries
        (it waits for an answer at its start and at its end); False once its terminal is closed."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            return False
        # Each query is answered once, also one split across two reads.
        before = self.printed[-3:]
        self.printed = (self.printed + data)[-4096:]
        tail = before + data
        for query, answer in ((b"\x1b[6n", b"\x1b[1;1R"), (b"\x1b[c", b"\x1b[?62c")):
            at = tail.find(query)
            while at != -1:
                if at + len(query) > len(before):
                    os.write(self.fd, answer)
                at = tail.find(query, at + 1)
        self.seen += ANSI.sub(b" ", data)
        return True

    def wait_for(self, pattern, what):
        deadline = time.monotonic() + self.answer_seconds
        while True:
            match = pattern.search(self.seen)
            if match:
                return match
            left = deadline - time.monotonic()
            if left <= 0:
                raise self.fail(f"did not show {what} within {self.answer_seconds:g} s")
            if not self.pump(left):
                raise self.fail("ended unexpectedly")

    def start(self):
        self.wait_for(BANNER, "its banner")
        self.seen = b""

    def run(self, seconds):
        """One run of about `seconds`: a key starts it, another stops it. Returns the report's
        counts and seconds."""
        os.write(self.fd, b"a")
        self.at_prompt = False
        self.wait_for(RUNNING, "its running line")
        time.sleep(seconds)
        os.write(self.fd, b"s")
        match = self.wait_for(REPORT, "a report line and the decision prompt")
        self.seen = self.seen[match.end():]
        self.at_prompt = True
        try:
            return float(match.group(1)), float(match.group(2))
        except ValueError:
            raise self.fail("reported numbers that are not numbers") from None

    def measure(self, seconds):
        """The runs of one round: `seconds` of counting in runs below the ceiling."""
        runs = max(1, math.ceil(seconds / self.run_seconds - 1e-9))
        counts = elapsed = 0.0
        for _ in range(runs):
            run_counts, run_seconds = self.run(seconds / runs)
            if run_counts >= CEILING:
                # Faster than the trial run said: the run is lost, the next ones are shorter.
                self.dropped += 1
                self.run_seconds = max(SHORTEST_RUN, self.run_seconds / 2)
                continue
            if run_seconds <= 0:
                # Across midnight the time of day goes back; such a run tells nothing.
                self.dropped += 1
                continue
            counts += run_counts
            elapsed += run_seconds
        self.round_counts.append(counts)
        self.round_seconds.append(elapsed)

    def trial(self, seconds):
        """A first short run, left out of the figures: its rate sets the length of the runs."""
        counts, elapsed = self.run(0.2)
        if elapsed <= 0 or counts <= 0:
            self.run_seconds = SHORTEST_RUN
        elif counts >= CEILING:
            self.run_seconds = SHORTEST_RUN
        else:
            self.run_seconds = max(SHORTEST_RUN, CEILING_SHARE * CEILING * elapsed / counts)
        self.run_seconds = min(self.run_seconds, seconds)

    def reap(self, grace):
        """Waits up to `grace` seconds for the program to end, answering it meanwhile; True once
        it has ended."""
        deadline = time.monotonic() + grace
        open_terminal = True
        while True:
            try:
                pid, _ = os.waitpid(self.pid, os.WNOHANG)
            except ChildProcessError:
                return True
            if pid:
                return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            if open_terminal:
                open_terminal = self.pump(min(left, 0.01))
            else:
                time.sleep(min(left, 0.01))

    def result(self):
        counts, seconds = sum(self.round_counts), sum(self.round_seconds)
        if counts <= 0 or seconds <= 0:
            raise self.fail("gave no run below the count ceiling")
        rate = counts / seconds
        rates = [c / s for c, s in zip(self.round_counts, self.round_seconds) if s > 0]
        return {
            "build": self.name,
            "path": self.path_name,
            "no87": self.no87,
            "passes_per_second": round(rate, 1),
            "ns_per_pass": round(1e9 / rate, 2),
            "spread_percent": round(100 * (max(rates) - min(rates)) / rate, 2),
            "round_passes_per_second": [round(r, 1) for r in rates],
            "dropped_runs": self.dropped,
        }


def reap_all(programs, grace):
    """Waits up to `grace` seconds for all of `programs` to end, answering each in turn; returns
    those still running."""
    deadline = time.monotonic() + grace
    pending = [p for p in programs if not p.reap(0)]
    while pending and time.monotonic() < deadline:
        pending = [p for p in pending
                   if not p.reap(min(0.01, max(0.0, deadline - time.monotonic())))]
    return pending


def end_all(programs):
    """Ends every program whatever state it is in, all at once: Esc at the prompt, then SIGTERM,
    then SIGKILL, each given its time for all of them together; closes their terminals."""
    running = [p for p in programs if p.pid is not None]
    at_prompt = [p for p in running if p.at_prompt and not p.reap(0)]
    for p in at_prompt:
        try:
            os.write(p.fd, b"\x1b")
        except OSError:
            pass
    reap_all(at_prompt, 2.0)
    left = reap_all(running, 0)
    for p in left:
        os.kill(p.pid, signal.SIGTERM)
    left = reap_all(left, 2.0)
    for p in left:
        os.kill(p.pid, signal.SIGKILL)
    reap_all(left, 10.0)
    for p in running:
        os.close(p.fd)
        p.pid = None


def processor_name():
    """The processor's model name as the kernel or lscpu gives it, else the machine type."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    lscpu = shutil.which("lscpu")
    if lscpu:
        try:
            out = subprocess.run([lscpu], capture_output=True, text=True, timeout=10,
                                 env=dict(os.environ, LC_ALL="C")).stdout
            for line in out.splitlines():
                if line.strip().startswith("Model name:"):
                    return line.split(":", 1)[1].strip()
        except (OSError, subprocess.SubprocessError):
            pass
    return platform.machine() or "unknown processor"


def find_programs(folder):
    """The programs in `folder`; by default this command's own folder, else those on PATH."""
    if folder is None:
        own = os.path.dirname(os.path.realpath(sys.argv[0]))
        if all(os.access(os.path.join(own, p), os.X_OK) for p in PROGRAMS):
            folder = own
    found = {}
    for name in PROGRAMS:
        path = os.path.join(folder, name) if folder else shutil.which(name)
        if not path or not os.access(path, os.X_OK):
            where = f"in {folder}" if folder else "on PATH"
            raise NoAnswer(f"no {name} {where}")
        found[name] = path
    return found


def has_x87():
    return platform.machine() in ("x86_64", "amd64", "i386", "i486", "i586", "i686")


def ending_signal(number, _frame):
    raise SystemExit(128 + number)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="kzmeasure",
        description="Measures kolvex and zandry on each arithmetic path through a terminal.")
    parser.add_argument("--rounds", type=positive_int, default=5, metavar="N",
                        help="rounds of runs (default 5)")
    parser.add_argument("--seconds", type=positive_seconds, default=2.0, metavar="S",
                        help="seconds of counting a program and path in each round (default 2)")
    parser.add_argument("--json", action="store_true", help="print the results as JSON")
    parser.add_argument("--answer-seconds", type=positive_seconds, default=ANSWER_SECONDS,
                        metavar="S",
                        help="seconds a program may take to show its banner, its running line "
                             f"or its report (default {ANSWER_SECONDS:g})")
    parser.add_argument("--bin", metavar="DIR",
                        help="the folder holding kolvex and zandry (default: this command's "
                             "folder, else PATH)")
    parser.add_argument("--version", action="version", version=f"kzmeasure {VERSION}")
    return parser.parse_args(argv)


def print_table(report):
    rounds = "1 round" if report["rounds"] == 1 else f"{report['rounds']} rounds"
    print(f"kzmeasure {report['version']} on {report['processor']}: {rounds} of "
          f"{report['seconds']:g} s a program and path")
    print()
    print("| build  | path              | passes/s   | ns/pass | spread |")
    print("| ------ | ----------------- | ---------- | ------- | ------ |")
    for r in report["results"]:
        print(f"| {r['build']:<6} | {r['path']:<17} | {r['passes_per_second']:>10,.0f} | "
              f"{r['ns_per_pass']:>7.1f} | {r['spread_percent']:>4.1f} % |")
    dropped = sum(r["dropped_runs"] for r in report["results"])
    if dropped:
        print(f"\n{dropped} run(s) reached the count ceiling or crossed midnight and were left out")


def main(argv):
    args = parse_arguments(argv)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, ending_signal)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    paths = ((False, "coprocessor"), (True, "emulator (NO87)")) if has_x87() else \
        ((False, "emulator (no x87)"),)
    programs = []
    try:
        found = find_programs(args.bin)
        for no87, path_name in paths:
            for name in PROGRAMS:
                programs.append(Program(found[name], name, path_name, no87,
                                        args.answer_seconds))
        for p in programs:
            p.start()
        for p in programs:
            p.trial(args.seconds)
        for _ in range(args.rounds):
            for p in programs:
                p.measure(args.seconds)
        report = {
            "version": VERSION,
            "processor": processor_name(),
            "rounds": args.rounds,
            "seconds": args.seconds,
            "results": [p.result() for p in programs],
        }
    except NoAnswer as error:
        print(f"kzmeasure: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        # No second Ctrl-C or signal may cut the cleaning up short.
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM, signal.SIGHUP})
        end_all(programs)
    if args.json:
        json.dump(report, sys.stdout, indent=2)
        print()
    else:
        print_table(report)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
