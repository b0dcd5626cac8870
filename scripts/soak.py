#!/usr/bin/env python3
"""Soak: both programs under a job-control parent through a pty, in random hostile order.

The parent plays the login shell and the terminal at once: it owns the session and the pty, runs
each program as a foreground job of its own, and answers the terminal queries (cursor position,
device attributes, the kitty keyboard flags) at once or late, as over a slow link. It fires random
events at random moments: keys, stops (TSTP, TTIN, TTOU, and STOP, which a program cannot see),
continues in the foreground (fg) and in the background (bg), resizes and ending signals. After
every stop it could see, and after every end, it checks that the terminal is as found: the termios,
the cursor shown, no scroll region, the keyboard mode popped; and after every end that no process
of the job is left. A miss is reported with the session's events; the exit status is 1 when there
was one.

  scripts/soak.py --build build --events 10000
  scripts/soak.py --build build --seconds 600 --seed 7
"""

import argparse
import collections
import errno
import fcntl
import os
import random
import resource
import select
import signal
import struct
import sys
import termios
import time

ENDING_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
                  signal.SIGALRM, signal.SIGXCPU]
SEEN_STOPS = [signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU]
KEYS = [b"a", b"s", b"x", b" ", b"\r", b"\x1b", b"\x1b[A", b"q"]


class Screen:
    """What the soak follows of the terminal's state through the program's output."""

    def __init__(self, rows, cols, kitty):
        self.rows, self.cols, self.kitty = rows, cols, kitty
        self.cursor_visible = True
        self.region = None  # (top, bottom), 1-based, or None for the whole screen
        self.keyboard_stack = 0
        self.state, self.params = "ground", b""
        self.answers = []  # what the terminal says back, in order

    def resize(self, rows, cols):
        self.rows, self.cols, self.region = rows, cols, None

    def feed(self, data):
        for c in data:
            if c in (0x18, 0x1A):  # CAN, SUB: the sequence is dropped
                self.state = "ground"
            elif c == 0x1B:
                self.state = "escape"
            elif self.state == "escape":
                if c == ord("["):
                    self.state, self.params = "csi", b""
                else:
                    if c == ord("c"):  # a full reset
                        self.cursor_visible, self.region, self.keyboard_stack = True, None, 0
                    self.state = "ground"
            elif self.state == "csi":
                if 0x20 <= c <= 0x3F:
                    self.params += bytes([c])
                elif 0x40 <= c <= 0x7E:
                    self.csi(self.params, chr(c))
                    self.state = "ground"

    def csi(self, params, final):
        text = params.decode("latin-1")
        if final in "hl" and text.startswith("?"):
            if "25" in text[1:].split(";"):
                self.cursor_visible = final == "h"
        elif final == "r" and not text.startswith("?"):
            parts = (text.split(";") + ["", ""])[:2]
            top = int(parts[0]) if parts[0].isdigit() and int(parts[0]) > 0 else 1
            bottom = int(parts[1]) if parts[1].isdigit() and int(parts[1]) > 0 else self.rows
            bottom = min(bottom, self.rows)
            self.region = None if top >= bottom or (top, bottom) == (1, self.rows) else (top, bottom)
        elif final == "u":
            if text.startswith("?"):
                if self.kitty:
                    self.answers.append(b"\x1b[?%du" % (1 if self.keyboard_stack else 0))
            elif text.startswith(">"):
                self.keyboard_stack += 1
            elif text.startswith("<"):
                count = int(text[1:]) if text[1:].isdigit() else 1
                self.keyboard_stack = max(0, self.keyboard_stack - count)
        elif final == "n" and text == "6":
            self.answers.append(b"\x1b[%d;1R" % self.rows)
        elif final == "c" and text in ("", "0"):
            self.answers.append(b"\x1b[?62;22c")

    def faults(self):
        found = []
        if not self.cursor_visible:
            found.append("cursor hidden")
        if self.region is not None:
            found.append("scroll region %d;%d" % self.region)
        if self.keyboard_stack:
            found.append("keyboard mode pushed %d" % self.keyboard_stack)
        return found


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.counts = collections.Counter()
        self.misses = []
        self.events = 0
        self.master, slave = os.openpty()
        self.slave_name = os.ttyname(slave)
        os.close(slave)
        # As a session leader without a terminal, the first terminal opened becomes ours.
        self.slave = os.open(self.slave_name, os.O_RDWR)
        fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
        os.set_blocking(self.master, False)
        self.found = termios.tcgetattr(self.slave)
        self.set_size(25, 80)

    def set_size(self, rows, cols):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.rows, self.cols = rows, cols

    # -- the terminal ------------------------------------------------------------------------------

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            while self.late and self.late[0][0] <= now:
                self.type_keys(self.late.popleft()[1])
            wait = deadline - now
            if self.late:
                wait = min(wait, self.late[0][0] - now)
            if wait <= 0 and now >= deadline:
                return
            ready, _, _ = select.select([self.master], [], [], max(0.0, wait))
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError as e:
                    if e.errno in (errno.EAGAIN, errno.EIO):
                        continue
                    raise
                self.screen.feed(data)
                for answer in self.screen.answers:
                    if self.delay > 0:
                        self.late.append((time.monotonic() + self.delay, answer))
                    else:
                        self.type_keys(answer)
                self.screen.answers.clear()

    def type_keys(self, data):
        try:
            os.write(self.master, data)
        except OSError as e:
            if e.errno != errno.EAGAIN:
                raise

    # -- the job -----------------------------------------------------------------------------------

    def start(self, program):
        self.delay = self.rng.choice([0.0, 0.0, 0.05, self.rng.uniform(0.001, 0.06)])
        self.screen = Screen(self.rows, self.cols, kitty=self.rng.random() < 0.5)
        self.late = collections.deque()
        self.log = ["start %s, answers %d ms late, kitty %s"
                    % (os.path.basename(program[-1]), self.delay * 1000, self.screen.kitty)]
        pid = os.fork()
        if pid == 0:
            try:
                os.setpgid(0, 0)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
                os.tcsetpgrp(self.slave, os.getpid())
                for s in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGPIPE,
                          signal.SIGCHLD):
                    signal.signal(s, signal.SIG_DFL)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.closerange(3, 256)
                os.execv(program[0], program)
            finally:
                os._exit(127)
        try:
            os.setpgid(pid, pid)
        except OSError:
            pass
        try:
            os.tcsetpgrp(self.slave, pid)
        except OSError:
            pass
        self.pid, self.stopped, self.ended = pid, False, False
        self.endings_sent = set()

    def note(self, text):
        self.log.append(text)
        del self.log[:-60]

    def miss(self, what):
        self.misses.append("%s after: %s" % (what, " | ".join(self.log[-25:])))
        self.counts["misses"] += 1

    def poll_job(self):
        """Takes the job's reports: stops (checked), continues, its end (checked)."""
        while not self.ended:
            try:
                pid, status = os.waitpid(self.pid, os.WNOHANG | os.WUNTRACED | os.WCONTINUED)
            except ChildProcessError:
                return
            if pid == 0:
                return
            if os.WIFSTOPPED(status):
                self.stopped = True
                sig = os.WSTOPSIG(status)
                self.note("stopped by %s" % signal.Signals(sig).name)
                try:
                    os.tcsetpgrp(self.slave, os.getpgrp())  # the shell takes the terminal back
                except OSError:
                    pass
                if sig != signal.SIGSTOP:
                    self.pump(0.03)
                    self.check("stop")
                    self.counts["stops checked"] += 1
            elif os.WIFCONTINUED(status):
                self.stopped = False
            else:
                self.ended = True
                self.note("ended, status %s" % describe(status))
                self.pump(0.05)
                self.check("end")
                self.counts["ends checked"] += 1
                if os.WIFSIGNALED(status) and os.WTERMSIG(status) not in self.endings_sent:
                    self.miss("ended by %s, sent %s" % (describe(status), sorted(
                        sig.name for sig in self.endings_sent)))
                try:
                    os.killpg(self.pid, 0)
                    self.miss("a process of the job is left")
                    os.killpg(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def check(self, when):
        faults = self.screen.faults()
        now = termios.tcgetattr(self.slave)
        if now != self.found:
            faults.append("termios differs")
        if faults:
            self.miss("%s: %s" % (when, ", ".join(faults)))

    def signal_job(self, sig):
        try:
            os.killpg(self.pid, sig)
        except ProcessLookupError:
            pass  # it ended meanwhile; poll_job sees it

    def fg(self):
        try:
            os.tcsetpgrp(self.slave, self.pid)
        except OSError:
            pass
        self.signal_job(signal.SIGCONT)

    # -- the events --------------------------------------------------------------------------------

    def event(self):
        r = self.rng.random()
        if r < 0.30:
            key = self.rng.choice(KEYS)
            self.note("key %r" % key)
            self.type_keys(key)
            kind = "key"
        elif r < 0.50:
            sig = self.rng.choice(SEEN_STOPS)
            self.note("kill -%s" % sig.name)
            self.signal_job(sig)
            kind = "stop"
        elif r < 0.53:
            self.note("kill -STOP")
            self.signal_job(signal.SIGSTOP)
            kind = "stop (unseen)"
        elif r < 0.73:
            if self.rng.random() < 0.8:
                self.note("fg")
                self.fg()
                kind = "fg"
            else:
                self.note("bg")
                self.signal_job(signal.SIGCONT)
                kind = "bg"
        elif r < 0.85:
            rows, cols = self.rng.randint(2, 60), self.rng.randint(10, 200)
            self.note("resize %dx%d" % (cols, rows))
            self.set_size(rows, cols)
            self.screen.resize(rows, cols)
            kind = "resize"
        elif r < 0.92:
            self.note("pause")
            self.pump(self.rng.uniform(0.05, 0.4))
            kind = "pause"
        else:
            sig = self.rng.choice(ENDING_SIGNALS)
            self.note("kill -%s" % sig.name)
            self.endings_sent.add(sig)
            self.signal_job(sig)
            if self.stopped:
                self.fg()
            kind = "end"
        self.counts[kind] += 1
        self.events += 1
        self.pump(self.rng.choice([0.0, 0.002, 0.01, 0.03, 0.1]))
        self.poll_job()

    def finish_session(self):
        """Ends a job the events did not end: the terminal's fg and a last Esc, else SIGTERM."""
        deadline = time.monotonic() + 10
        sent_term = False
        while not self.ended and time.monotonic() < deadline:
            if self.stopped:
                self.fg()
            if not sent_term and time.monotonic() > deadline - 7:
                self.note("kill -TERM (to finish)")
                self.endings_sent.add(signal.SIGTERM)
                self.signal_job(signal.SIGTERM)
                sent_term = True
            self.pump(0.05)
            self.poll_job()
        if not self.ended:
            self.miss("the job did not end")
            os.killpg(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.ended = True

    def run(self, programs):
        started = time.monotonic()
        sessions = 0
        while True:
            if self.args.events and self.events >= self.args.events:
                break
            if self.args.seconds and time.monotonic() - started >= self.args.seconds:
                break
            self.start(programs[sessions % len(programs)])
            sessions += 1
            self.pump(self.rng.choice([0.0, 0.05, 0.3]))
            for _ in range(self.rng.randint(3, 40)):
                if self.ended:
                    break
                self.event()
            self.finish_session()
            if self.misses and self.args.stop_at_miss:
                break
        self.counts["sessions"] = sessions
        self.counts["events"] = self.events
        self.counts["seconds"] = int(time.monotonic() - started)


def describe(status):
    if os.WIFSIGNALED(status):
        return "signal %s" % signal.Signals(os.WTERMSIG(status)).name
    return "exit %d" % os.WEXITSTATUS(status)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build tree with kolvex and zandry")
    parser.add_argument("--events", type=int, default=0, help="stop after this many events")
    parser.add_argument("--seconds", type=float, default=0, help="stop after this long")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--stop-at-miss", action="store_true")
    args = parser.parse_args()
    if not args.events and not args.seconds:
        args.events = 1000
    if args.seed is None:
        args.seed = random.randrange(1 << 30)
    programs = [[os.path.abspath(os.path.join(args.build, name))] for name in ("kolvex", "zandry")]
    for program in programs:
        if not os.access(program[0], os.X_OK):
            sys.exit("no program at %s" % program[0])

    # The soak runs in a session of its own, whose controlling terminal is the pty.
    child = os.fork()
    if child == 0:
        os.setsid()
        for s in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
            signal.signal(s, signal.SIG_IGN)  # as a shell does
        soak = Soak(args)
        try:
            soak.run(programs)
        except Exception as e:  # a fault of the soak itself
            print("soak failed: %r" % e, file=sys.stderr)
            os._exit(2)
        print("soak, seed %d: %s" % (args.seed, ", ".join(
            "%s %d" % item for item in sorted(soak.counts.items()))))
        for miss in soak.misses[:50]:
            print("MISS " + miss)
        sys.stdout.flush()
        os._exit(1 if soak.misses else 0)
    _, status = os.waitpid(child, 0)
    sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 2)


if __name__ == "__main__":
    main()
