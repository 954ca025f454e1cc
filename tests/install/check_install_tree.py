#!/usr/bin/env python3
"""Installs the build tree into a scratch DESTDIR and checks what a desktop
finds there: the program, its menu entry, its icon at every size and its
AppStream record, each with the mode a package would give it."""
import argparse
import configparser
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

APP_ID = "com.brindlewave.corvane"
ICON = "corvane"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PREFIX = "/usr"
ARGS = None


def expected_files():
    files = {
        "bin/corvane",
        f"share/applications/{APP_ID}.desktop",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        f"share/icons/hicolor/scalable/apps/{ICON}.svg",
    }
    files.update(f"share/icons/hicolor/{n}x{n}/apps/{ICON}.png" for n in ICON_SIZES)
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive, Name[es] included
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="corvane-install-")
        # A group-writable umask, as many users have: the modes installed
        # must not follow it.
        previous_umask = os.umask(0o002)
        try:
            result = subprocess.run(
                [ARGS.cmake, "--install", ARGS.build_dir, "--prefix", PREFIX],
                env=dict(os.environ, DESTDIR=cls.destdir),
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        finally:
            os.umask(previous_umask)
        if result.returncode != 0:
            shutil.rmtree(cls.destdir)
            raise AssertionError(f"cmake --install failed:\n{result.stdout}")
        cls.root = cls.destdir + PREFIX

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def installed_files(self):
        found = set()
        for folder, _, names in os.walk(self.destdir):
            for name in names:
                found.add(os.path.relpath(os.path.join(folder, name), self.root))
        return found

    def test_installs_exactly_the_desktop_program_and_its_data(self):
        # Nothing outside the prefix, no back end, no libraries or headers
        # of the static libraries, no test programs.
        self.assertEqual(self.installed_files(), expected_files())

    def test_modes_are_those_of_a_package(self):
        for folder, dirs, names in os.walk(self.destdir):
            for name in dirs + names:
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, self.root)
                with self.subTest(path=relative):
                    mode = stat.S_IMODE(os.lstat(path).st_mode)
                    if name in dirs or relative.startswith("bin/"):
                        self.assertEqual(mode, 0o755, oct(mode))
                    else:
                        self.assertEqual(mode, 0o644, oct(mode))

    def test_installed_program_runs_and_reports_this_version(self):
        result = subprocess.run([self.path("bin/corvane"), "--version"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(ARGS.version, result.stdout)

    def test_desktop_entry_validates_and_points_at_installed_files(self):
        entry_path = self.path(f"share/applications/{APP_ID}.desktop")
        result = subprocess.run(["desktop-file-validate", entry_path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotIn("error:", result.stdout)
        entry = read_desktop_entry(entry_path)
        program = entry["Exec"].split()[0]
        self.assertTrue(os.path.isfile(self.path(os.path.join("bin", program))), program)
        self.assertEqual(entry["TryExec"], program)
        self.assertEqual(entry["Icon"], ICON)
        # A tray program maps no window at start; startup notification would
        # leave a busy cursor until it times out.
        self.assertEqual(entry["StartupNotify"], "false")
        for key in ("Name", "GenericName", "Comment", "Keywords"):
            with self.subTest(key=key):
                self.assertTrue(entry.get(key), key)
        for key in ("GenericName[es]", "Comment[es]", "Keywords[es]"):
            with self.subTest(key=key):
                self.assertTrue(entry.get(key), key)
                self.assertNotEqual(entry[key], entry[key.split("[")[0]])

    def test_icon_is_rendered_at_each_size(self):
        for n in ICON_SIZES:
            with self.subTest(size=n):
                self.assertEqual(png_size(self.path(f"share/icons/hicolor/{n}x{n}/apps/{ICON}.png")),
                                 (n, n))
        svg = ElementTree.parse(self.path(f"share/icons/hicolor/scalable/apps/{ICON}.svg"))
        self.assertEqual(svg.getroot().tag, "{http://www.w3.org/2000/svg}svg")

    def test_appstream_record_validates_and_names_this_release(self):
        path = self.path(f"share/metainfo/{APP_ID}.metainfo.xml")
        record = ElementTree.parse(path).getroot()
        self.assertEqual(record.findtext("id"), APP_ID)
        self.assertEqual(record.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertEqual([r.get("version") for r in record.iter("release")], [ARGS.version])
        if shutil.which("appstreamcli") is None:
            self.skipTest("appstreamcli is not installed")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
