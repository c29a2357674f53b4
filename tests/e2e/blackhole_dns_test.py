#!/usr/bin/python3
"""The update check abandoned at once when its name lookup never answers.

Makes a private network namespace whose only name server is an address where every
packet vanishes (a pair of virtual interfaces: queries go out of one into the other,
which has no address and drops them, so nothing ever comes back), and
runs the engine test that starts an update check there, waits two seconds to see the
lookup hang, then destroys the checker and expects it gone within a second.

Usage: blackhole_dns_test.py PATH_TO_ENGINE_TESTS
"""

import os
import shutil
import subprocess
import sys
import unittest

ENGINE_TESTS = None


def ip(*args):
    subprocess.run(["ip", *args], check=True, capture_output=True, timeout=20)


class BlackHoleDnsTest(unittest.TestCase):
    def setUp(self):
        self.namespace = f"chordwell_dns_{os.getpid()}"
        self.netns_etc = os.path.join("/etc/netns", self.namespace)
        ip("netns", "add", self.namespace)
        self.addCleanup(self.remove_namespace)
        ip("-n", self.namespace, "link", "set", "lo", "up")
        ip("-n", self.namespace, "link", "add", "out0", "type", "veth", "peer", "name", "sink0")
        ip("-n", self.namespace, "addr", "add", "10.254.0.2/24", "dev", "out0")
        ip("-n", self.namespace, "link", "set", "out0", "up")
        ip("-n", self.namespace, "link", "set", "sink0", "up")
        # A fixed neighbour: no address resolution that could fail fast.
        ip("-n", self.namespace, "neigh", "add", "10.254.0.1", "lladdr", "02:00:00:00:0b:01", "dev", "out0",
           "nud", "permanent")
        # `ip netns exec` mounts this over /etc/resolv.conf inside the namespace.
        os.makedirs(self.netns_etc, exist_ok=True)
        with open(os.path.join(self.netns_etc, "resolv.conf"), "w") as f:
            f.write("nameserver 10.254.0.1\noptions timeout:30 attempts:1\n")

    def remove_namespace(self):
        subprocess.run(["ip", "netns", "del", self.namespace], capture_output=True, timeout=20)
        shutil.rmtree(self.netns_etc, ignore_errors=True)

    def test_closing_never_waits_for_a_lookup_that_never_answers(self):
        env = dict(os.environ, CHORDWELL_BLACKHOLE_DNS="1")
        run = subprocess.run(["ip", "netns", "exec", self.namespace, ENGINE_TESTS,
                              "--gtest_filter=UpdateChecker.ANameLookupThatNeverAnswersIsAbandonedOnDestruction"],
                             env=env, capture_output=True, text=True, timeout=120)
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        self.assertIn("[  PASSED  ] 1 test", output, "the test did not run (skipped?)")


if __name__ == "__main__":
    ENGINE_TESTS = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
