#!/usr/bin/env python3
"""Builds the Debian package of a build tree and checks it as a user would meet it.

usage: package_test.py BUILD_DIR SCRATCH VERSION DATE ARCHITECTURE [EMULATOR ...]

The package is made with cpack into SCRATCH. Checked: its control fields, its exact file list with
owners and modes, the programs stripped, the manual pages compressed with the version and date in
their header, the copyright file and the changelog, and that lintian finds no error. It is then
unpacked with dpkg -x into SCRATCH/root, and each program there is run through a pseudo-terminal
(through EMULATOR when one is given) from its banner to a report line and back out with Esc, and
gives the same fatal report as the build's own program. On a native build the unpacked kzmeasure
also measures the unpacked programs.
"""

import glob
import gzip
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import fcntl
import time

ANSI = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[^\[])")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}", file=sys.stderr)


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def make_package(build, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    run("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", scratch)
    debs = glob.glob(os.path.join(scratch, "*.deb"))
    if len(debs) != 1:
        sys.exit(f"cpack made {debs}, not one package")
    return debs[0]


def check_control(deb, version, architecture):
    field = lambda name: run("dpkg-deb", "-f", deb, name).strip()
    check(os.path.basename(deb) == f"kolvex-zandry_{version}_{architecture}.deb",
          f"file name {os.path.basename(deb)}")
    expected = {"Package": "kolvex-zandry", "Version": version, "Architecture": architecture,
                "Section": "utils", "Priority": "optional"}
    for name, value in expected.items():
        check(field(name) == value, f"{name}: {field(name)!r}, expected {value!r}")
    check(re.fullmatch(r"The kolvex and zandry authors <[^@\s]+@[^@\s]+>", field("Maintainer")),
          f"Maintainer: {field('Maintainer')!r}")
    check(field("Description").startswith("floating-point throughput test for the console\n"),
          f"Description: {field('Description')!r}")
    # dpkg-shlibdeps's libraries, each with a version, beside python3 for kzmeasure.
    depends = [d.strip() for d in field("Depends").split(",")]
    check("python3" in depends, f"Depends without python3: {depends}")
    for library in ("libc6", "libstdc++6"):
        check(any(re.fullmatch(rf"{re.escape(library)} \(>= [0-9][^)]*\)", d) for d in depends),
              f"Depends without a versioned {library}: {depends}")


def check_contents(deb):
    listing = {}
    for line in run("dpkg-deb", "-c", deb).splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        listing[path] = (mode, owner)
    doc, man = "./usr/share/doc/kolvex-zandry/", "./usr/share/man/man1/"
    files = {"./usr/bin/kolvex": "-rwxr-xr-x", "./usr/bin/zandry": "-rwxr-xr-x",
             "./usr/bin/kzmeasure": "-rwxr-xr-x", doc + "copyright": "-rw-r--r--",
             doc + "changelog.gz": "-rw-r--r--", man + "kolvex.1.gz": "-rw-r--r--",
             man + "zandry.1.gz": "-rw-r--r--", man + "kzmeasure.1.gz": "-rw-r--r--"}
    found = {p: m for p, (m, _) in listing.items() if not p.endswith("/")}
    check(found == files, f"files {sorted(found.items())}, expected {sorted(files.items())}")
    for path, (mode, owner) in listing.items():
        check(owner == "root/root", f"{path} owned by {owner}")
        if path.endswith("/"):
            check(mode == "drwxr-xr-x", f"{path} has mode {mode}")


def check_unpacked_files(root, version, date):
    for program in ("kolvex", "zandry"):
        description = run("file", "-b", os.path.join(root, "usr/bin", program))
        check(", stripped" in description, f"{program} not stripped: {description}")
    for page in ("kolvex", "zandry", "kzmeasure"):
        with gzip.open(os.path.join(root, f"usr/share/man/man1/{page}.1.gz"), "rt") as text:
            header = text.readline().strip()
        expected = f'.TH {page.upper()} 1 "{date}" "{page} {version}" "User Commands"'
        check(header == expected, f"{page}.1 header {header!r}, expected {expected!r}")
    doc = os.path.join(root, "usr/share/doc/kolvex-zandry")
    with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as text:
        first = text.readline().strip()
    check(first == f"kolvex-zandry ({version}) unstable; urgency=medium",
          f"changelog starts {first!r}")
    with open(os.path.join(doc, "copyright")) as text:
        copyright_text = text.read()
    for line in ("Copyright: 2027 The kolvex and zandry authors", "License: Expat"):
        check(f"\n{line}\n" in copyright_text, f"copyright without {line!r}")


def check_lintian(deb):
    result = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
    print(result.stdout + result.stderr)
    check(result.returncode == 0, f"lintian reports errors (status {result.returncode})")


class Terminal:
    """A program on a pseudo-terminal of 80 x 25 that answers the program's terminal queries."""

    def __init__(self, command, env):
        pid, fd = pty.fork()
        if pid == 0:
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
            os.execve(command[0], command, env)
        self.pid, self.fd, self.screen = pid, fd, b""
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def wait_for(self, text, timeout=60.0):
        deadline = time.monotonic() + timeout
        while text.encode() not in re.sub(rb"\s+", b" ", self.screen):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.fd], [], [], max(0.0, left))
            data = b""
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    pass
            if not data:
                raise RuntimeError(f"no {text!r}; the screen showed {self.screen!r}")
            before = self.screen[-3:]
            for query, answer in ((b"\x1b[6n", b"\x1b[1;1R"), (b"\x1b[c", b"\x1b[?62c")):
                at = (before + data).find(query)
                if at != -1 and at + len(query) > len(before):
                    os.write(self.fd, answer)
            self.screen += ANSI.sub(b" ", data)

    def end(self, grace=20.0):
        """The program's wait status, once it has ended (killed after `grace` seconds)."""
        deadline = time.monotonic() + grace
        try:
            while True:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    return status
                if time.monotonic() > deadline:
                    os.kill(self.pid, signal.SIGKILL)
                    return os.waitpid(self.pid, 0)[1]
                time.sleep(0.02)
        finally:
            os.close(self.fd)


def run_programs(root, emulator):
    banners = {"kolvex": "Kolvex (real mode) Press any key to start...",
               "zandry": "Zandry (protected mode) Press any key to start..."}
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "HOME": root}
    for program, banner in banners.items():
        terminal = Terminal(emulator + [os.path.join(root, "usr/bin", program)], env)
        try:
            terminal.wait_for(banner)
            os.write(terminal.fd, b"a")
            terminal.wait_for("Press any key to stop and read results...")
            time.sleep(0.5)
            os.write(terminal.fd, b"s")
            terminal.wait_for("Press <Esc> to quit-any other key to restart")
            report = re.search(rb"Counts,Seconds,Counts/Sec: +([0-9.E+]+) +([0-9.]+) ",
                               terminal.screen)
            check(report and float(report.group(1)) > 0 and float(report.group(2)) > 0,
                  f"unpacked {program}: no report line with counts and seconds: {terminal.screen!r}")
            os.write(terminal.fd, b"\x1b")
            terminal.wait_for("Program terminated")
        except RuntimeError as error:
            check(False, f"unpacked {program}: {error}")
            status = terminal.end(0)
        else:
            status = terminal.end()
        check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
              f"unpacked {program} ended with wait status {status}")


def fault_report(command):
    """The fatal report of a run stopped before the clock advanced, on redirected input: a first
    run (under an emulator the first also translates the pass), then a restart stopped by the
    next key. None when every try let the clock advance."""
    for _ in range(5):
        out = subprocess.run(command, input=b"asab", capture_output=True, timeout=120).stdout
        report = re.search(rb"Division by zero in module \S+ +at address [0-9A-F:]+", out)
        if report:
            return report.group().decode()
    return None


def check_fault_address(root, build, emulator):
    """Stripping keeps what the fatal report needs: the address of the fault in the main module,
    found by walking the stack, is the same as the build's own program reports."""
    for program in ("kolvex", "zandry"):
        unpacked = fault_report(emulator + [os.path.join(root, "usr/bin", program)])
        built = fault_report(emulator + [os.path.join(build, program)])
        check(unpacked is not None and unpacked == built,
              f"unpacked {program}'s fatal report {unpacked!r}, the build's {built!r}")


def run_measuring_command(root, version):
    """The unpacked kzmeasure finds the programs beside it."""
    command = os.path.join(root, "usr/bin/kzmeasure")
    result = subprocess.run([command, "--json", "--rounds", "1", "--seconds", "0.3"],
                            capture_output=True, text=True, timeout=120,
                            env={"PATH": "/nonexistent", "HOME": root})
    check(result.returncode == 0, f"unpacked kzmeasure: status {result.returncode}: "
                                  f"{result.stderr}")
    if result.returncode == 0:
        report = json.loads(result.stdout)
        check(report["version"] == version, f"kzmeasure's version {report['version']}")
        check({r["build"] for r in report["results"]} == {"kolvex", "zandry"},
              f"kzmeasure measured {report['results']}")


def main():
    build, scratch, version, date, architecture = sys.argv[1:6]
    emulator = [word for word in sys.argv[6:] if word]
    deb = make_package(build, scratch)
    check_control(deb, version, architecture)
    check_contents(deb)
    root = os.path.join(scratch, "root")
    run("dpkg", "-x", deb, root)
    check_unpacked_files(root, version, date)
    check_lintian(deb)
    run_programs(root, emulator)
    check_fault_address(root, build, emulator)
    if not emulator:
        run_measuring_command(root, version)
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print(f"{os.path.basename(deb)}: control fields, files, lintian and the unpacked programs good")


if __name__ == "__main__":
    main()
