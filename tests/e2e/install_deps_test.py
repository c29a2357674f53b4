#!/usr/bin/python3
"""scripts/install-deps.sh against stand-ins for dpkg-query and apt-get.

On a fresh machine dpkg-query has never heard of most packages and exits with an error,
listing only those it knows: the script must still install everything missing, and
install nothing when all is there.

Usage: install_deps_test.py PATH_TO_INSTALL_DEPS_SH
"""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None


def stub(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class InstallDepsTest(unittest.TestCase):
    def run_with(self, installed, dpkg_exit):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "apt.log")
            lines = "".join(f"echo '{p}:install ok installed'\n" for p in installed)
            stub(folder, "dpkg-query", lines + f"exit {dpkg_exit}\n")
            stub(folder, "apt-get", f'echo "$@" >> {log}\n')
            stub(folder, "sudo", '"$@"\n')
            env = dict(os.environ, PATH=folder + ":" + os.environ["PATH"])
            done = subprocess.run(["bash", SCRIPT], env=env, capture_output=True, text=True, timeout=60)
            calls = open(log).read().splitlines() if os.path.exists(log) else []
            return done, calls

    def test_a_fresh_machine_gets_what_is_missing(self):
        done, calls = self.run_with(["cmake", "python3"], dpkg_exit=1)
        self.assertEqual(done.returncode, 0, done.stderr)
        installs = [c for c in calls if c.startswith("install")]
        self.assertEqual(len(installs), 1, calls)
        wanted = installs[0].split()
        self.assertIn("juce-modules-source", wanted)
        self.assertIn("libsndfile1-dev", wanted)
        self.assertNotIn("cmake", wanted)
        self.assertNotIn("python3", wanted)

    def test_nothing_is_installed_when_everything_is_there(self):
        with open(SCRIPT) as f:
            text = f.read()
        listed = text.split("packages=(", 1)[1].split(")", 1)[0].split()
        done, calls = self.run_with(listed, dpkg_exit=0)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(calls, [])


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
