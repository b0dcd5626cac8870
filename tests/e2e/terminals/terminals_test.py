#!/usr/bin/env python3
"""Both programs in a real terminal program, as a user runs them.

Usage: terminals_test.py TERMINAL KOLVEX ZANDRY KEY_PROBE

TERMINAL is tmux, screen (GNU screen, seen through a tmux pane), xterm, xterm_8bit
(eightBitControl), xterm_meta (metaSendsEscape), xterm_vt220 (-kt vt220) or kitty; the X terminals
run on an Xvfb server of their own and get their keys as X key events (xdotool, through XTEST).
Each program's session (banner, run, report, decision prompt, Esc) is read from the screen as the
terminal shows it; so is a run stopped (SIGTSTP) and taken back with fg, and, where the test can
resize the terminal (tmux, screen, xterm), one that starts below old text on a terminal of an odd
size and is resized while it runs. The key probe's keystrokes for a table of keys, in both keypad
modes, are checked against the PC's. The terminal's settings (stty -g) and modes (DECRQM answers)
at a stop and after each exit are those found before. Exit status 77: the terminal cannot run here
(the reason is printed).
"""

import fcntl
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77
WAIT = 15.0  # the longest wait for anything the terminal should show

BANNERS = {
    "kolvex": ("Kolvex (real mode)     Press any key to start...",
               "Running                Press any key to stop and read results..."),
    "zandry": ("Zandry (protected mode)   Press any key to start...",
               "Running                   Press any key to stop and read results..."),
}
REPORT_LABEL = "Counts,Seconds,Counts/Sec: "
DECISION = "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)"
CLOSING = "Program terminated"


def wait_for(condition, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.01)


# The keys: (name, X key for xdotool, tmux key name, the PC's keystrokes on the 101-key keyboard).
def pc_table():
    keys = []
    fn_scans = {n: 0x3A + n for n in range(1, 11)}
    fn_scans.update({11: 0x85, 12: 0x86})
    for n in range(1, 13):
        keys.append((f"F{n}", f"F{n}", f"F{n}", [f"00/{fn_scans[n]:02X}"]))
    shifted = {1: 0x54, 5: 0x58, 12: 0x88}
    ctrl = {1: 0x5E, 5: 0x62, 12: 0x8A}
    alt = {1: 0x68, 5: 0x6C, 12: 0x8C}
    for n in (1, 5, 12):
        keys.append((f"Shift-F{n}", f"shift+F{n}", f"S-F{n}", [f"00/{shifted[n]:02X}"]))
        keys.append((f"Ctrl-F{n}", f"ctrl+F{n}", f"C-F{n}", [f"00/{ctrl[n]:02X}"]))
        keys.append((f"Alt-F{n}", f"alt+F{n}", f"M-F{n}", [f"00/{alt[n]:02X}"]))
    # name, X, tmux, scan, Ctrl scan, Alt scan
    editing = [
        ("Home", "Home", "Home", 0x47, 0x77, 0x97), ("End", "End", "End", 0x4F, 0x75, 0x9F),
        ("PgUp", "Prior", "PPage", 0x49, 0x84, 0x99), ("PgDn", "Next", "NPage", 0x51, 0x76, 0xA1),
        ("Up", "Up", "Up", 0x48, 0x8D, 0x98), ("Down", "Down", "Down", 0x50, 0x91, 0xA0),
        ("Left", "Left", "Left", 0x4B, 0x73, 0x9B), ("Right", "Right", "Right", 0x4D, 0x74, 0x9D),
        ("Ins", "Insert", "IC", 0x52, 0x92, 0xA2), ("Del", "Delete", "DC", 0x53, 0x93, 0xA3),
    ]
    for name, x, t, scan, ctrl_scan, alt_scan in editing:
        keys.append((name, x, t, [f"E0/{scan:02X}"]))
        keys.append(("Shift-" + name, "shift+" + x, "S-" + t, [f"E0/{scan:02X}"]))
        keys.append(("Ctrl-" + name, "ctrl+" + x, "C-" + t, [f"E0/{ctrl_scan:02X}"]))
        keys.append(("Alt-" + name, "alt+" + x, "M-" + t, [f"00/{alt_scan:02X}"]))
    keys += [
        ("Esc", "Escape", "Escape", ["1B/01"]),
        ("Enter", "Return", "Enter", ["0D/1C"]),
        ("Tab", "Tab", "Tab", ["09/0F"]),
        ("Shift-Tab", "shift+Tab", "BTab", ["00/0F"]),
        ("Backspace", "BackSpace", "BSpace", ["08/0E"]),
        ("a", "a", "a", ["61/1E"]),
        ("A", "shift+a", "A", ["41/1E"]),
        ("Ctrl-A", "ctrl+a", "C-a", ["01/1E"]),
        ("Alt-A", "alt+a", "M-a", ["00/1E"]),
        ("Alt-P", "alt+p", "M-p", ["00/19"]),
        ("Alt-X", "alt+x", "M-x", ["00/2D"]),
        ("Alt-Shift-A", "alt+shift+a", "M-A", ["00/1E"]),
        ("Alt-minus", "alt+minus", "M--", ["00/82"]),
        ("Alt-Backspace", "alt+BackSpace", "M-BSpace", ["00/0E"]),
        ("Alt-comma", "alt+comma", "M-,", ["00/33"]),
        ("Alt-semicolon", "alt+semicolon", "M-\\;", ["00/27"]),
        ("Alt-grave", "alt+grave", "M-`", ["00/29"]),
    ]
    return keys


# The keypad's keys that terminals tell apart from the main keyboard's only in application keypad
# mode: (name, X, tmux, the PC's keystrokes, what normal keypad mode gives: the main keyboard's).
KEYPAD = [
    ("KP-Enter", "KP_Enter", "KPEnter", ["0D/E0"], ["0D/1C"]),
    ("KP-plus", "KP_Add", "KP+", ["2B/4E"], ["2B/0D"]),
    ("KP-minus", "KP_Subtract", "KP-", ["2D/4A"], ["2D/0C"]),
    ("KP-star", "KP_Multiply", "KP*", ["2A/37"], ["2A/09"]),
    ("KP-slash", "KP_Divide", "KP/", ["2F/E0"], ["2F/35"]),
]

# Where a terminal sends what another key sends, the keystroke the decoder gives (KEYS.md lists
# them): name -> keystrokes.
XTERM_BINDINGS = {"Shift-PgUp": [], "Shift-PgDn": [], "Shift-Ins": []}  # scrolling, pasting


def vt220_deviations():
    """xterm's VT220 keyboard sends no modifiers with the cursor and editing keys, Alt included,
    and none with the function keys but Ctrl, which makes F1-F10 the VT220's F11-F20; its keypad
    has a comma where the PC's has plus."""
    d = dict(XTERM_BINDINGS)
    for name, scan in (("Home", 0x47), ("End", 0x4F), ("PgUp", 0x49), ("PgDn", 0x51),
                       ("Up", 0x48), ("Down", 0x50), ("Left", 0x4B), ("Right", 0x4D),
                       ("Ins", 0x52), ("Del", 0x53)):
        for mod in ("Ctrl-", "Alt-"):
            d[mod + name] = [f"E0/{scan:02X}"]
    d.update({"Shift-F1": ["00/3B"], "Alt-F1": ["00/3B"], "Shift-F5": ["00/3F"],
              "Alt-F5": ["00/3F"], "Shift-F12": ["00/86"], "Alt-F12": ["00/86"],
              "Ctrl-F1": ["00/85"],  # F11
              "Ctrl-F5": ["00/58"],  # F15, CSI 28 ~, which the Linux console sends for Shift-F5
              "Ctrl-F12": [],        # F22, which the PC lacks
              "KP-plus": ["2C/33"], "KP-plus (application keypad)": ["2C/33"]})
    return d


DEVIATIONS = {
    # screen keeps its own terminal in application keypad mode: the PC's keypad keys in both.
    "screen": {"KP-Enter": ["0D/E0"], "KP-plus": ["2B/4E"], "KP-minus": ["2D/4A"],
               "KP-star": ["2A/37"], "KP-slash": ["2F/E0"]},
    "xterm": XTERM_BINDINGS,
    "xterm_8bit": XTERM_BINDINGS,
    "xterm_meta": XTERM_BINDINGS,
    "xterm_vt220": vt220_deviations(),
    # kitty pastes on Shift-Ins; the kitty protocol names keypad Enter in either keypad mode, and
    # kitty sends the keypad's operators as text in application keypad mode too.
    "kitty": {"Shift-Ins": [], "KP-Enter": ["0D/E0"],
              "KP-plus (application keypad)": ["2B/0D"], "KP-minus (application keypad)": ["2D/0C"],
              "KP-star (application keypad)": ["2A/09"], "KP-slash (application keypad)": ["2F/35"]},
}


class Terminal:
    """A terminal program running a shell in `directory`, its prompt "$ "."""

    def __init__(self, directory):
        self.dir = directory
        self.processes = []

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    def rows(self):
        raise NotImplementedError

    def keys(self, *keys):
        raise NotImplementedError

    def text(self, text):
        raise NotImplementedError

    def command(self, line):
        self.text(line)
        self.keys(self.enter_key)

    def screen_text(self):
        return "\n".join(self.rows())

    def wait_rows(self, condition, what):
        found = []

        def check():
            rows = self.rows()
            if condition(rows):
                found.append(rows)
                return True
            return False

        try:
            wait_for(check, what)
        except AssertionError:
            raise AssertionError(f"timed out waiting for {what}; the screen:\n" + self.screen_text())
        return found[0]


def shell_script(directory):
    path = os.path.join(directory, "shell")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nunset ENV\nPS1='$ '\nexport PS1\ncd '%s'\nexec sh\n" % directory)
    os.chmod(path, 0o755)
    return path


class Tmux(Terminal):
    enter_key = "Enter"
    escape_key = "Escape"
    alt_p = "M-p"

    def __init__(self, directory, program=None):
        super().__init__(directory)
        self.socket = os.path.join(directory, "tmux.sock")
        try:
            self.run("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                     program or shell_script(directory))
            self.run("set-option", "-g", "status", "off")
            self.wait_rows(lambda rows: any(r.strip() for r in rows), "the first output")
        except BaseException:
            self.close()
            raise

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)

    def rows(self):
        return self.run("capture-pane", "-p").split("\n")[:-1]

    def resize(self, columns, rows):
        self.run("resize-window", "-x", str(columns), "-y", str(rows))

    def keys(self, *keys):
        self.run("send-keys", *keys)

    def text(self, text):
        self.run("send-keys", "-l", text)


class Screen(Tmux):
    """GNU screen in a tmux pane: its keys come from tmux, its screen is what the pane shows."""

    def __init__(self, directory):
        config = os.path.join(directory, "screenrc")
        with open(config, "w") as f:
            # Its command key, Ctrl-A by default, is screen's own: Ctrl-^ here, which no test sends.
            f.write("startup_message off\nvbell off\nescape ^^^^\n")
        script = os.path.join(directory, "screen.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec screen -c '%s' -S '%s' '%s'\n"
                    % (config, self.session_name(directory), shell_script(directory)))
        os.chmod(script, 0o755)
        super().__init__(directory, script)

    @staticmethod
    def session_name(directory):
        return "kz-" + os.path.basename(directory)

    def close(self):
        # screen's session outlives the tmux pane that shows it.
        subprocess.run(["screen", "-S", self.session_name(self.dir), "-X", "quit"],
                       capture_output=True)
        super().close()


class XServer:
    """An Xvfb on a display number it finds free; -noreset, as a server that resets when its last
    client leaves turns away the client that comes next."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1024x768x24"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.display)
        try:
            wait_for(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                                            capture_output=True).returncode == 0,
                     "the X server " + self.display)
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise


class XTerminal(Terminal):
    enter_key = "Return"
    escape_key = "Escape"
    alt_p = "alt+p"

    def __init__(self, directory, command, window_class):
        super().__init__(directory)
        self.x = XServer()
        self.processes.append(self.x.process)
        self.env = dict(os.environ, DISPLAY=self.x.display)
        try:
            self.start(directory, command, window_class)
        except BaseException:
            self.close()
            raise

    def start(self, directory, command, window_class):
        log = os.path.join(directory, "log")
        program = subprocess.Popen(command, env=self.env, cwd=directory, stdout=subprocess.DEVNULL,
                                   stderr=open(log, "w"))
        self.processes.append(program)

        def window():
            if program.poll() is not None:
                raise AssertionError(f"{command[0]} ended ({program.returncode}): "
                                     + open(log).read()[-1000:])
            return self.xdotool("search", "--onlyvisible", "--class", window_class, check=False)

        # A loaded machine may take long to bring a window up (kitty renders through Mesa in
        # software): slow is not the same as cannot start, which ends the program.
        out = wait_for(window, "the window", timeout=4 * WAIT)
        self.window = out.split()[0]
        # No window manager: the keys go where the input focus is.
        wait_for(lambda: self.xdotool("windowfocus", "--sync", self.window, check=False) == ""
                 and self.xdotool("getwindowfocus", check=False) == self.window, "the focus")
        self.wait_rows(lambda rows: any(r.strip() for r in rows), "the first output")

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise AssertionError("xdotool failed: " + r.stderr)
        return r.stdout.strip()

    def keys(self, *keys):
        self.xdotool("key", "--delay", "10", *keys)

    def text(self, text):
        self.xdotool("type", "--delay", "5", text)


class XTerm(XTerminal):
    def __init__(self, directory, options):
        self.size = 25  # rows
        self.dump_prefix = os.path.join(directory, "dump")
        command = ["xterm", "-geometry", "80x25", "-xrm", "XTerm*printFileImmediate: "
                   + self.dump_prefix, "-xrm", "XTerm*printModeImmediate: 0", "-xrm",
                   "XTerm*VT100.translations: #override <Key>Scroll_Lock: print-immediate()"]
        super().__init__(directory, command + options + ["-e", shell_script(directory)], "xterm")

    def rows(self):
        # The screen, as xterm prints it to a file on its print-immediate action.
        for name in os.listdir(self.dir):
            if name.startswith("dump"):
                os.unlink(os.path.join(self.dir, name))
        self.xdotool("key", "Scroll_Lock")

        def dumped():
            names = [n for n in os.listdir(self.dir) if n.startswith("dump")]
            if not names:
                return None
            path = os.path.join(self.dir, names[0])
            size = os.path.getsize(path)
            time.sleep(0.02)
            if size == 0 or size != os.path.getsize(path):
                return None
            with open(path, errors="replace") as f:
                return f.read()

        # The dump holds the lines scrolled off above the screen too.
        return wait_for(dumped, "the screen dump").split("\n")[:-1][-self.size:]

    def resize(self, columns, rows):
        self.xdotool("windowsize", "--usehints", self.window, str(columns), str(rows))
        self.size = rows


class Kitty(XTerminal):
    def __init__(self, directory):
        self.socket = "unix:" + os.path.join(directory, "kitty.sock")
        command = ["kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on",
                   self.socket, "-o", "initial_window_width=80c", "-o",
                   "initial_window_height=25c", "-o", "remember_window_size=no",
                   shell_script(directory)]
        version = subprocess.run(["kitty", "--version"], capture_output=True, text=True).stdout
        self.version = [int(n) for n in re.search(r"(\d+)\.(\d+)\.(\d+)", version).groups()]
        os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"  # Xvfb has no GPU: Mesa's software renderer
        super().__init__(directory, command, "kitty")

    def rows(self):
        # kitty's remote control, spoken on its socket (`kitty @ get-text` takes far longer).
        request = {"cmd": "get-text", "version": self.version, "no_response": False,
                   "payload": {"extent": "screen"}}
        with socket.socket(socket.AF_UNIX) as s:
            try:
                s.connect(self.socket[len("unix:"):])
            except OSError:
                return []  # not listening yet
            s.sendall(b"\x1bP@kitty-cmd" + json.dumps(request).encode() + b"\x1b\\")
            answer = b""
            while not answer.endswith(b"\x1b\\"):
                chunk = s.recv(65536)
                if not chunk:
                    return []
                answer += chunk
        reply = json.loads(answer[len(b"\x1bP@kitty-cmd"):-2])
        return reply.get("data", "").split("\n")[:25] if reply.get("ok") else []


def open_terminal(name, directory):
    if name == "tmux":
        return Tmux(directory)
    if name == "screen":
        return Screen(directory)
    if name == "kitty":
        return Kitty(directory)
    options = {
        "xterm": [],
        "xterm_8bit": ["-xrm", "XTerm*eightBitControl: true"],
        "xterm_meta": ["-xrm", "XTerm*metaSendsEscape: true"],
        "xterm_vt220": ["-kt", "vt220"],
    }[name]
    return XTerm(directory, options)


STATE_SCRIPT = r"""
import os, re, subprocess, sys, termios, time, tty
fd = os.open('/dev/tty', os.O_RDWR)
settings = subprocess.run(['stty', '-g'], stdin=fd, capture_output=True, text=True).stdout.strip()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
# DECRQM of meta sends escape, alt sends escape, the cursor keys' and the keypad's modes, and the
# kitty keyboard flags; the device attributes close the answers.
os.write(fd, b'\x1b[?1036$p\x1b[?1039$p\x1b[?1$p\x1b[?66$p\x1b[?u\x1b[c')
answers = b''
deadline = time.monotonic() + 3
while not re.search(rb'(\x1b\[|\x9b)\?[0-9;]*c$', answers) and time.monotonic() < deadline:
    import select
    if select.select([fd], [], [], 0.1)[0]:
        answers += os.read(fd, 256)
termios.tcsetattr(fd, termios.TCSANOW, saved)
with open(sys.argv[1], 'w') as f:
    f.write(settings + '\n' + repr(answers) + '\n')
"""


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class Checks:
    def __init__(self, name, terminal, directory):
        self.name = name
        self.t = terminal
        self.dir = directory
        self.failures = []
        self.states = 0

    def fail(self, text):
        print("FAIL: " + text)
        self.failures.append(text)

    def prompt_after(self, marker):
        """Waits until the shell's prompt stands on the last written row, below `marker`."""

        def ready(rows):
            written = [r.rstrip() for r in rows if r.strip()]
            return written and written[-1] == "$" and any(marker in r for r in rows)

        return self.t.wait_rows(ready, "the shell's prompt after " + marker)

    def state(self):
        self.states += 1
        path = os.path.join(self.dir, f"state{self.states}")
        self.t.command(f"python3 st.py {os.path.basename(path)}; echo state{self.states}")
        wait_for(lambda: os.path.exists(path) and open(path).read().endswith("\n"),
                 "the terminal's state")
        self.prompt_after(f"state{self.states}")
        self.t.command("clear")
        self.t.wait_rows(lambda rows: rows[0].rstrip() == "$", "the cleared screen")
        with open(path) as f:
            return f.read()

    def terminal_size(self):
        """The size of the terminal the program runs on, as the kernel has it."""
        pid = self.program_pid(self.running)
        if pid is None:
            return None
        fd = os.open(f"/proc/{pid}/fd/0", os.O_RDONLY | os.O_NOCTTY)
        try:
            rows, columns = struct.unpack("hh", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 4))
        finally:
            os.close(fd)
        return columns, rows

    def wait_size(self, columns, rows):
        """Waits for the shell to see the terminal at that size: asks again until it does (the
        terminal may resize its pty only after the first question)."""
        deadline = time.monotonic() + WAIT
        for attempt in range(1000):
            marker = f"size{attempt}"
            self.t.command(f"clear; stty size; echo {marker}")
            shown = [r.rstrip() for r in self.t.wait_rows(
                lambda r: any(line.rstrip() == marker for line in r), "the size")]
            answer = shown[shown.index(marker) - 1]
            if answer == f"{rows} {columns}":
                break
            if time.monotonic() > deadline:
                raise AssertionError(f"the terminal stays at {answer}, not {rows} {columns}")
        self.t.command("clear")
        self.t.wait_rows(lambda r: r[0].rstrip() == "$", "the cleared screen")

    def resize_during_run(self, program):
        """Old text on the screen, a terminal of an odd size and a resize during the run: the
        program starts below the shell's last line, its session reads whole after the resize,
        and the exit leaves the terminal as found."""
        banner, running = BANNERS[program]
        self.t.resize(70, 21)
        self.wait_size(70, 21)
        before = self.state()
        self.t.command("seq -f 'old %g' 40; ./" + program)
        rows = self.t.wait_rows(lambda rows: any(r.rstrip() == banner for r in rows), "the banner")
        at = [r.rstrip() for r in rows].index(banner)
        if at == 0 or rows[at - 1].rstrip() != "old 40":
            self.fail(f"{program}: the banner is not below the shell's last line:\n"
                      + "\n".join(rows))
        self.t.keys("g")
        self.t.wait_rows(lambda rows: any(r.rstrip() == running for r in rows), "the run")
        self.running = program
        self.t.resize(90, 28)
        wait_for(lambda: self.terminal_size() == (90, 28), "the terminal at 90 x 28")
        time.sleep(0.1)  # past the clock's next hundredth
        self.t.keys("s")
        rows = [r.rstrip() for r in
                self.t.wait_rows(lambda rows: any(r.rstrip() == DECISION for r in rows),
                                 "the prompt after the resize")]
        at = rows.index(DECISION)
        shown = [r for r in rows[:at + 1] if r]
        if not (len(shown) >= 4 and shown[-4] == banner and shown[-3] == running and
                shown[-2].startswith(REPORT_LABEL)):
            self.fail(f"{program}: after the resize the session reads otherwise:\n"
                      + "\n".join(rows))
        self.t.keys(self.t.escape_key)
        self.prompt_after(CLOSING)
        after = self.state()
        self.t.resize(80, 25)
        self.wait_size(80, 25)
        if after != before:
            self.fail(f"{program}: after a resize, the terminal was left otherwise: {before!r} "
                      f"then {after!r}")
        else:
            print(f"{program}: old text, an odd size and a resize as expected")

    def start_run(self, program):
        """The shell starts the program, and a key its run."""
        banner, running = BANNERS[program]
        self.t.command("./" + program)
        self.t.wait_rows(lambda rows: any(r.rstrip() == banner for r in rows), "the banner")
        self.t.keys("g")
        self.t.wait_rows(lambda rows: any(r.rstrip() == running for r in rows), "the run")

    def session(self, program):
        banner, running = BANNERS[program]
        before = self.state()
        self.start_run(program)
        # A run stopped before the clock's next hundredth is a division by zero, as on the PC.
        time.sleep(0.1)
        self.t.keys("s")
        self.t.wait_rows(lambda rows: any(r.rstrip() == DECISION for r in rows), "the prompt")
        self.t.keys(self.t.escape_key)
        rows = [r.rstrip() for r in self.prompt_after(CLOSING)]
        written = [r for r in rows if r]
        start = next((i for i, r in enumerate(written) if r.endswith(banner)), None)
        if start is None:
            self.fail(f"{program}: no banner on the screen:\n" + "\n".join(rows))
            return
        got = written[start:]
        shape = (len(got) == 6 and got[1] == running and got[2].startswith(REPORT_LABEL) and
                 got[3] == DECISION and got[4] == CLOSING and got[5] == "$")
        if not shape:
            self.fail(f"{program}: the session reads otherwise:\n" + "\n".join(rows))
        report = re.fullmatch(re.escape(REPORT_LABEL) + r" *(\S+) +(\S+) +(\S+)", got[2])
        if not report:
            self.fail(f"{program}: the report {got[2]!r}")
        after = self.state()
        if after != before:
            self.fail(f"{program}: the terminal was left otherwise: {before!r} then {after!r}")
        else:
            print(f"{program}: session as expected; the terminal as found: {after.split()[-1]}")

    def program_pid(self, program):
        """The program the shell runs in the test's folder."""
        target = os.path.realpath(os.path.join(self.dir, program))
        for entry in os.listdir("/proc"):
            try:
                if (entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == target and
                        os.readlink(f"/proc/{entry}/cwd") == os.path.realpath(self.dir)):
                    return int(entry)
            except OSError:
                pass
        return None

    def stop_and_continue(self, program):
        """A stop during a run leaves the terminal as found; fg takes the run back with Alt as an
        ESC prefix again (Alt-P, 00/19, stops the run, where xterm's eighth-bit form would be
        ignored), and the exit leaves the terminal as found."""
        before = self.state()
        self.start_run(program)
        pid = wait_for(lambda: self.program_pid(program), "the program's process")
        os.kill(pid, signal.SIGTSTP)
        self.prompt_after("Stopped")
        stopped = self.state()
        if stopped != before:
            self.fail(f"{program}: stopped, the terminal is otherwise: {before!r} then {stopped!r}")
        self.t.command("fg")
        # The screen is drawn again at the run's end; the run goes on once the process does.
        wait_for(lambda: process_state(pid) not in ("T", "t"), "the continue")
        time.sleep(0.1)  # past the clock's next hundredth
        self.t.keys(self.t.alt_p)
        self.t.wait_rows(lambda rows: any(r.rstrip() == DECISION for r in rows),
                         "the prompt after Alt-P")
        self.t.keys(self.t.escape_key)
        self.prompt_after(CLOSING)
        after = self.state()
        if after != before:
            self.fail(f"{program}: after a stop, the terminal was left otherwise: {before!r} then "
                      f"{after!r}")
        else:
            print(f"{program}: stop, continue and exit leave the terminal as found")

    def probe(self, table, application_keypad):
        """The probe's keystrokes for each key of `table` (name, key, expected)."""
        out = os.path.join(self.dir, "probe.out")
        if os.path.exists(out):
            os.unlink(out)
        if application_keypad:
            self.t.command("printf '\\033='")
        self.t.command("./p probe.out enhanced")
        wait_for(lambda: os.path.exists(out) and "ready\n" in open(out).read(), "the probe")
        results = []

        def lines():
            with open(out) as f:
                return f.read().split("\n")[1:-1]

        if isinstance(self.t, Kitty):
            # kitty takes up the keyboard flags the probe pushes once it has parsed them, which
            # on a loaded machine can be after the first key is typed: keypad Enter, which the
            # flags name as the keypad's own, tells when they hold.
            def flags_hold():
                start = len(lines())
                self.t.keys("KP_Enter", "z")
                wait_for(lambda: "7A/2C" in lines()[start:], "the marker after KP-Enter")
                return lines()[start:start + 1] == ["0D/E0"]
            wait_for(flags_hold, "kitty's keyboard flags")

        for name, key, expected in table:
            start = len(lines())
            if key in ("Escape", "Esc"):
                # A lone ESC: the next key must come after the lone-Esc wait, or it is Alt-z.
                self.t.keys(key)
                try:
                    wait_for(lambda: len(lines()) > start, "Esc", 2)
                except AssertionError:
                    pass
                self.t.keys("z")
            else:
                self.t.keys(key, "z")
            wait_for(lambda: "7A/2C" in lines()[start:], "the marker after " + name)
            got = lines()[start:]
            got = got[:len(got) - 1 - got[::-1].index("7A/2C")]
            results.append((name, expected, got))
        self.t.keys("q")
        self.prompt_after("./p probe.out")
        if application_keypad:
            self.t.command("printf '\\033>'")
        return results

    def key_table(self):
        tmux = isinstance(self.t, Tmux)
        deviations = DEVIATIONS.get(self.name, {})
        table = [(n, t if tmux else x, e) for n, x, t, e in pc_table()]
        modes = [(False, table + [(n, t if tmux else x, normal) for n, x, t, _, normal in KEYPAD]),
                 (True, [(n, t if tmux else x, pc) for n, x, t, pc, _ in KEYPAD])]
        before = self.state()
        mismatches = 0
        for application, keys in modes:
            for name, expected, got in self.probe(keys, application):
                label = name + (" (application keypad)" if application else "")
                want = deviations.get(label, expected)
                mark = "ok" if got == want else "MISMATCH"
                if got != want:
                    mismatches += 1
                note = "" if want == expected else f" (expected {' '.join(expected) or '-'})"
                print(f"  {label:34} {' '.join(got) or '-':12} {mark}{note}")
        if mismatches:
            self.fail(f"{mismatches} keys differ from the PC's keystrokes")
        after = self.state()
        if after != before:
            self.fail(f"probe: the terminal was left otherwise: {before!r} then {after!r}")


def main():
    name, kolvex, zandry, probe = sys.argv[1:5]
    needs = {"tmux": ["tmux"], "screen": ["tmux", "screen"], "kitty": ["Xvfb", "xdotool", "kitty"]}
    for tool in needs.get(name, ["Xvfb", "xdotool", "xterm"]) + ["python3"]:
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return SKIP
    directory = tempfile.mkdtemp(prefix="kz-terminal-")
    for link, target in (("kolvex", kolvex), ("zandry", zandry), ("p", probe)):
        os.symlink(os.path.abspath(target), os.path.join(directory, link))
    with open(os.path.join(directory, "st.py"), "w") as f:
        f.write(STATE_SCRIPT)
    try:
        terminal = open_terminal(name, directory)
    except AssertionError as e:
        if name == "kitty":
            log = os.path.join(directory, "log")
            print(f"skipped: kitty does not start here ({e}):\n" + open(log).read()[-2000:])
            return SKIP
        raise
    checks = Checks(name, terminal, directory)
    try:
        for program in ("kolvex", "zandry"):
            checks.session(program)
            checks.stop_and_continue(program)
            if hasattr(terminal, "resize"):
                checks.resize_during_run(program)
        checks.key_table()
    finally:
        terminal.close()
    if checks.failures:
        print(f"{len(checks.failures)} failures; files in {directory}")
        return 1
    shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
