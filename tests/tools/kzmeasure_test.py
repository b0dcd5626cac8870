#!/usr/bin/env python3
"""kzmeasure against the programs of a build tree, with short rounds.

usage: kzmeasure_test.py BUILD_DIR VERSION

The table's shape and the JSON's fields; the usage and status 2 for bad arguments; status 1 with
what a program printed when it does not answer as a throughput test does; and no program left
running after it ends, however it ends. A program started by kzmeasure is recognised by a tag in
its environment, which kzmeasure hands on.
"""

import json
import os
import platform
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

BUILD = VERSION = None
X87 = platform.machine() in ("x86_64", "amd64", "i386", "i486", "i586", "i686")
PATHS = ["coprocessor", "emulator (NO87)"] if X87 else ["emulator (no x87)"]


def tagged_processes(tag):
    """The processes whose environment holds `tag`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if tag.encode() in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


class Kzmeasure(unittest.TestCase):
    def setUp(self):
        self.tag = f"KZMEASURE_TEST_TAG={uuid.uuid4()}"
        self.env = dict(os.environ)
        name, value = self.tag.split("=", 1)
        self.env[name] = value
        self.env.pop("NO87", None)

    def tearDown(self):
        self.assert_none_left()

    def assert_none_left(self):
        deadline = time.monotonic() + 10
        while tagged_processes(self.tag) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(tagged_processes(self.tag), [], "programs left running")

    def kzmeasure(self, *args, timeout=120):
        return subprocess.run([os.path.join(BUILD, "kzmeasure"), *args], env=self.env,
                              capture_output=True, text=True, timeout=timeout)

    def test_table(self):
        result = self.kzmeasure("--rounds", "2", "--seconds", "0.3")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertRegex(lines[0], rf"^kzmeasure {re.escape(VERSION)} on \S.*: 2 rounds of 0\.3 s "
                                   r"a program and path$")
        self.assertEqual(lines[1:4], [
            "",
            "| build  | path              | passes/s   | ns/pass | spread |",
            "| ------ | ----------------- | ---------- | ------- | ------ |"])
        rows = lines[4:]
        self.assertEqual([row[:30] for row in rows],
                         [f"| {b:<6} | {p:<17} |" for p in PATHS for b in ("kolvex", "zandry")])
        for row in rows:
            cells = [cell.strip() for cell in row.strip("|").split("|")]
            self.assertRegex(cells[2], r"^[1-9][0-9]{0,2}(,[0-9]{3})*$", row)
            self.assertRegex(cells[3], r"^[0-9]+\.[0-9]$", row)
            self.assertRegex(cells[4], r"^[0-9]+\.[0-9] %$", row)
            rate, ns = float(cells[2].replace(",", "")), float(cells[3])
            self.assertAlmostEqual(rate * ns / 1e9, 1, delta=0.01, msg=row)
            self.assertEqual(len(row), len(lines[2]), row)

    def test_json(self):
        result = self.kzmeasure("--json", "--rounds", "2", "--seconds", "0.3")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        self.assertEqual(set(report), {"version", "processor", "rounds", "seconds", "results"})
        self.assertEqual((report["version"], report["rounds"], report["seconds"]),
                         (VERSION, 2, 0.3))
        self.assertTrue(report["processor"].strip())
        self.assertEqual([(r["build"], r["path"]) for r in report["results"]],
                         [(b, p) for p in PATHS for b in ("kolvex", "zandry")])
        for r in report["results"]:
            self.assertEqual(set(r), {"build", "path", "no87", "passes_per_second", "ns_per_pass",
                                      "spread_percent", "round_passes_per_second",
                                      "dropped_runs"})
            self.assertEqual(r["no87"], r["path"] == "emulator (NO87)")
            self.assertGreater(r["passes_per_second"], 0)
            self.assertAlmostEqual(r["passes_per_second"] * r["ns_per_pass"] / 1e9, 1, delta=1e-3)
            rounds = r["round_passes_per_second"]
            self.assertEqual(len(rounds), 2)
            self.assertAlmostEqual(r["spread_percent"],
                                   100 * (max(rounds) - min(rounds)) / r["passes_per_second"],
                                   delta=0.01)
            self.assertGreaterEqual(r["dropped_runs"], 0)

    def test_bad_arguments(self):
        for args in (["--rounds", "0"], ["--rounds", "two"], ["--rounds"], ["--seconds", "0"],
                     ["--seconds", "0.05"], ["--seconds", "nan"], ["--seconds", "-1"],
                     ["--seconds", "3601"], ["--answer-seconds", "0"], ["--fast"], ["kolvex"],
                     ["--json=yes"]):
            with self.subTest(args=args):
                result = self.kzmeasure(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertTrue(result.stderr.startswith("usage: kzmeasure"), result.stderr)
                self.assertEqual(result.stdout, "")

    def fake_programs(self, script):
        """A folder with a kolvex and a zandry that run `script` (sh) instead of the test."""
        folder = tempfile.mkdtemp(prefix="kzmeasure-fake-")
        for name in ("kolvex", "zandry"):
            path = os.path.join(folder, name)
            with open(path, "w") as program:
                program.write(f"#!/bin/sh\n{script}\n")
            os.chmod(path, 0o755)
        return folder

    def test_a_wrong_answer_is_reported(self):
        cases = {
            # Ends at once, having printed something else.
            "ends": ("echo 'cannot open the console'", "ended unexpectedly",
                     "cannot open the console"),
            # Shows the banner, then ignores every key (and SIGTERM) for good.
            "stuck": ("trap '' TERM; echo 'Kolvex (real mode)     Press any key to start...'; "
                      "exec sleep 600", "did not show its running line",
                      "Press any key to start"),
        }
        for name, (script, complaint, printed) in cases.items():
            with self.subTest(name):
                folder = self.fake_programs(script)
                result = self.kzmeasure("--bin", folder, "--rounds", "1", "--seconds", "0.1",
                                        "--answer-seconds", "1", timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"kolvex ({PATHS[0]}) {complaint}", result.stderr)
                self.assertIn(printed, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assert_none_left()

    def test_missing_programs(self):
        folder = tempfile.mkdtemp(prefix="kzmeasure-empty-")
        result = self.kzmeasure("--bin", folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"no kolvex in {folder}", result.stderr)

    def test_no_program_outlives_it(self):
        # Each signal once the programs are counting; SIGKILL leaves no chance to clean up, so
        # the programs end by the death signal kzmeasure asked the kernel for.
        for number, status in ((signal.SIGINT, 130), (signal.SIGTERM, 128 + signal.SIGTERM),
                               (signal.SIGHUP, 128 + signal.SIGHUP),
                               (signal.SIGKILL, -signal.SIGKILL)):
            with self.subTest(signal=signal.Signals(number).name):
                process = subprocess.Popen(
                    [os.path.join(BUILD, "kzmeasure"), "--rounds", "100"], env=self.env,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                deadline = time.monotonic() + 30
                while len(tagged_processes(self.tag)) < 1 + 2 * len(PATHS):
                    self.assertLess(time.monotonic(), deadline, "the programs did not start")
                    time.sleep(0.05)
                time.sleep(1.0)
                process.send_signal(number)
                out, err = process.communicate(timeout=30)
                self.assertEqual(process.returncode, status, err)
                self.assertEqual(out, "")
                self.assert_none_left()


if __name__ == "__main__":
    BUILD, VERSION = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
