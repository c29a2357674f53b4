#!/usr/bin/python3
"""The Debian package, as a user installs it and as hosts find what it installs.

Builds the package with CPack in the build folder, reads its control data and file
list, unpacks it into a temporary root (dpkg -x), and checks that every file is where
the desktop, LV2 hosts (lv2ls) and VST3 hosts look; that the desktop entry validates;
that the installed programs run; that the README's commands for the installed package
work as written (console jalv from the unpacked tree, found where lilv looks, with the
README's preset typed at its prompt, on a private JACK server); and that lintian finds no
error or warning.

Usage: package_test.py BUILD_FOLDER VERSION README
"""

import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from readme_commands import readme_command, run_console_jalv
from servers import PrivateJack

BUILD = None
VERSION = None
README = None
URI = "urn:tuvo:chordwell"


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for old in glob.glob(os.path.join(BUILD, "chordwell_*.deb")):
            os.remove(old)
        made = run("cpack", "-G", "DEB", cwd=BUILD)
        assert made.returncode == 0, made.stdout + made.stderr
        cls.deb = os.path.join(BUILD, f"chordwell_{VERSION}_amd64.deb")
        assert os.path.isfile(cls.deb), f"no {cls.deb}"
        cls.root = tempfile.mkdtemp(prefix="chordwell-deb-")
        unpacked = run("dpkg", "-x", cls.deb, cls.root)
        assert unpacked.returncode == 0, unpacked.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative.lstrip("/"))

    def test_control_data(self):
        info = run("dpkg-deb", "--field", self.deb).stdout
        fields = dict(line.split(": ", 1) for line in info.splitlines() if ": " in line and not line.startswith(" "))
        self.assertEqual(fields["Package"], "chordwell")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Section"], "sound")
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertTrue(fields["Description"].startswith("live pitch harmonizer"))
        depends = fields["Depends"]
        for library in ("libc6", "libstdc++6", "libasound2", "libfreetype6", "libx11-6", "libxcursor1"):
            self.assertIn(library, depends)
        # The browser and file manager are opened through xdg-open.
        self.assertIn("xdg-utils", fields["Recommends"])

    def test_every_file_is_where_it_is_looked_for(self):
        contents = run("dpkg-deb", "--contents", self.deb).stdout
        expected = ["./usr/bin/chordwell", "./usr/bin/chordwell-render",
                    "./usr/share/applications/chordwell.desktop",
                    "./usr/share/man/man1/chordwell.1.gz", "./usr/share/man/man1/chordwell-render.1.gz",
                    "./usr/lib/lv2/Chordwell.lv2/manifest.ttl", "./usr/lib/lv2/Chordwell.lv2/dsp.ttl",
                    "./usr/lib/lv2/Chordwell.lv2/libChordwell.so",
                    "./usr/lib/vst3/Chordwell.vst3/Contents/x86_64-linux/Chordwell.so",
                    "./usr/share/doc/chordwell/copyright", "./usr/share/doc/chordwell/changelog.gz"]
        expected += [f"./usr/share/icons/hicolor/{n}x{n}/apps/chordwell.png" for n in (16, 32, 48, 64, 128, 256, 512)]
        for name in expected:
            self.assertIn(" " + name + "\n", contents)
            self.assertTrue(os.path.isfile(self.path(name)), name)

        for size in (16, 48, 512):
            icon = self.path(f"/usr/share/icons/hicolor/{size}x{size}/apps/chordwell.png")
            self.assertEqual(run("identify", "-format", "%wx%h", icon).stdout, f"{size}x{size}")

    def test_desktop_entry(self):
        entry = self.path("/usr/share/applications/chordwell.desktop")
        checked = run("desktop-file-validate", entry)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout.strip(), "", "hints or warnings from desktop-file-validate")
        text = open(entry).read()
        self.assertIn("Exec=chordwell\n", text)
        self.assertIn("Icon=chordwell\n", text)
        self.assertIn("Categories=AudioVideo;Audio;Music;\n", text)

    def test_hosts_find_the_plugins(self):
        lv2 = self.path("/usr/lib/lv2")
        listed = run("lv2ls", env=dict(os.environ, LV2_PATH=lv2))
        self.assertEqual(listed.stdout.split(), [URI])
        info = run("lv2info", URI, env=dict(os.environ, LV2_PATH=lv2))
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("http://lv2plug.in/ns/lv2core#AudioPort", info.stdout)

        module = self.path("/usr/lib/vst3/Chordwell.vst3/Contents/x86_64-linux/Chordwell.so")
        symbols = run("nm", "-D", "--defined-only", module).stdout
        for entry in ("GetPluginFactory", "ModuleEntry", "ModuleExit"):
            self.assertIn(entry, symbols)

    def test_installed_programs_run(self):
        render = run(self.path("/usr/bin/chordwell-render"), "--help")
        self.assertEqual(render.returncode, 0)
        self.assertTrue(render.stdout.startswith("Usage: chordwell-render"))
        app = run(self.path("/usr/bin/chordwell"), "--version")
        self.assertEqual(app.returncode, 0)
        self.assertIn(VERSION, app.stdout)
        usage = run(self.path("/usr/bin/chordwell"), "--help")
        self.assertEqual(usage.returncode, 0)
        self.assertTrue(usage.stdout.startswith("Usage: chordwell [--help | --version]"), usage.stdout[:80])
        for page, title in (("chordwell.1.gz", ".TH CHORDWELL 1"), ("chordwell-render.1.gz", ".TH CHORDWELL-RENDER 1")):
            with gzip.open(self.path("/usr/share/man/man1/" + page), "rt") as f:
                self.assertTrue(f.read().startswith(title), page)

    def test_the_readme_jalv_command_for_the_package_plays_its_preset(self):
        # Installed, the bundle is in /usr/lib/lv2, where lilv looks; here the unpacked one
        # is put where lilv looks too (~/.lv2), and the command runs without LV2_PATH.
        command = readme_command(README, r"^jalv -n ")
        preset = readme_command(README, r"^preset urn:")
        home = tempfile.mkdtemp(prefix="chordwell-deb-home-")
        jack = PrivateJack("chordwell_deb")
        try:
            os.makedirs(os.path.join(home, ".lv2"))
            os.symlink(self.path("/usr/lib/lv2/Chordwell.lv2"), os.path.join(home, ".lv2", "Chordwell.lv2"))
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), **jack.env())
            env.pop("LV2_PATH", None)
            jack.start()
            heard = run_console_jalv(command, env, home, jack, "Chordwell-jalv", preset)
            self.assertAlmostEqual(heard["dry"], 0.3, delta=0.03, msg=heard)
            self.assertGreater(heard["third"], 0.03, heard)
            self.assertGreater(heard["fifth"], 0.03, heard)
        finally:
            jack.stop()
            shutil.rmtree(home, ignore_errors=True)

    def test_make_install_honours_destdir_and_prefix(self):
        staging = tempfile.mkdtemp(prefix="chordwell-install-")
        try:
            done = run("cmake", "--install", BUILD, "--prefix", "/opt/chordwell", "--strip",
                       env=dict(os.environ, DESTDIR=staging))
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            for name in ("bin/chordwell", "bin/chordwell-render", "lib/lv2/Chordwell.lv2/manifest.ttl",
                         "lib/vst3/Chordwell.vst3/Contents/x86_64-linux/Chordwell.so",
                         "share/applications/chordwell.desktop", "share/man/man1/chordwell-render.1.gz"):
                self.assertTrue(os.path.isfile(os.path.join(staging, "opt/chordwell", name)), name)
            self.assertFalse(os.path.exists("/opt/chordwell"), "nothing lands outside DESTDIR")
        finally:
            shutil.rmtree(staging, ignore_errors=True)

    def test_lintian_finds_no_error_or_warning(self):
        checked = run("lintian", "--tag-display-limit", "0", self.deb)
        problems = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(problems, [])


if __name__ == "__main__":
    BUILD, VERSION, README = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
