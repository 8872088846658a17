#!/usr/bin/env python3
"""The least macOS a configure of the Apple build gives the program and its
Info.plist, against a stand-in of this machine's Qt that says what a Mac's Qt
says; and a missing font named with the Mac's own steps.

    mac_configure_test.py SOURCE_DIR QT6_DIR QT_PREFIX QT_ARCHDATA INTER_DIR NOTO_CJK_DIR

The configure is the Darwin one of scripts/check-macos
(cmake/macos-check.toolchain.cmake) over a sysroot holding only what the
configure looks for. The stand-in Qt is the installed one as a tree of links,
but for the two files a Mac's Qt states its macOS in: Qt6ConfigExtras.cmake
(QT_SUPPORTED_MIN_MACOS_VERSION, which newer Qt writes) and qconfig.pri
(QMAKE_MACOSX_DEPLOYMENT_TARGET, the macOS its libraries were built for).
One build folder serves every row, so a later configure against a changed Qt
must derive the version again. Exits 77 without Debian's clang 14.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE, QT6_DIR, QT_PREFIX, QT_ARCHDATA, INTER_DIR, NOTO_DIR = sys.argv[1:7]
TOOLCHAIN = os.path.join(SOURCE, "cmake", "macos-check.toolchain.cmake")

# (QT_SUPPORTED_MIN_MACOS_VERSION, qconfig.pri's QMAKE_MACOSX_DEPLOYMENT_TARGET,
#  what the user gave, the least macOS expected)
ROWS = [
    (None, None, None, "10.15"),     # Qt 6.4 names none
    ("13", None, None, "13"),        # Qt 6.11
    ("13", "14.0", None, "14.0"),    # Homebrew's bottle, built for a later macOS
    (None, "10.13", None, "10.15"),  # an older build floor does not lower it
    ("13", "14.0", "12.0", "12.0"),  # the user's value stays
]


def mirror(real, root, own):
    """root as real's tree of links, but for the files of own (a path below
    root to its text): their folders are made, their siblings linked."""
    folders = {os.path.dirname(path) for path in own}
    for path in list(folders):
        while path != root:
            path = os.path.dirname(path)
            folders.add(path)
    for folder in sorted(folders):
        os.makedirs(folder, exist_ok=True)
        origin = os.path.join(real, os.path.relpath(folder, root))
        for name in os.listdir(origin):
            place = os.path.join(folder, name)
            if place not in folders and place not in own and not os.path.lexists(place):
                os.symlink(os.path.join(origin, name), place)


def configure(build, standin_qt6, sysroot, extra):
    return subprocess.run(
        ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}", f"-DVORNACLE_MACOS_SYSROOT={sysroot}", f"-DQt6_DIR={standin_qt6}",
         f"-DVORNACLE_INTER_DIR={INTER_DIR}", f"-DVORNACLE_NOTO_CJK_DIR={NOTO_DIR}"] + extra,
        capture_output=True, text=True)


def least_macos(build):
    """The least macOS of the bundle's Info.plist and of the compile lines."""
    with open(os.path.join(build, "src", "Vornacle.app", "Contents", "Info.plist"), encoding="utf-8") as f:
        plist = re.search(r"<key>LSMinimumSystemVersion</key>\s*<string>([^<]*)</string>", f.read()).group(1)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        lines = {m for e in json.load(f) for m in re.findall(r"-mmacosx-version-min=(\S+)", e["command"])}
    return plist, lines


def main():
    if not shutil.which("/usr/bin/clang-14"):
        print("clang 14 is missing: the Darwin configure cannot run here")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="mac-configure.") as scratch:
        # What the configure looks for in a macOS SDK: pthread.h's folder and
        # the OpenGL framework Qt's Gui asks for.
        sysroot = os.path.join(scratch, "sysroot")
        os.makedirs(os.path.join(sysroot, "usr", "include"))
        gl = os.path.join(sysroot, "System", "Library", "Frameworks", "OpenGL.framework", "Headers")
        os.makedirs(gl)
        open(os.path.join(gl, "gl.h"), "w").close()

        real_prefix = os.path.realpath(QT_PREFIX)
        prefix = os.path.join(scratch, "qt")
        qt6 = os.path.join(prefix, os.path.relpath(os.path.realpath(QT6_DIR), real_prefix))
        extras = os.path.join(qt6, "Qt6ConfigExtras.cmake")
        qconfig = os.path.join(prefix, QT_ARCHDATA, "mkspecs", "qconfig.pri")
        with open(os.path.join(QT6_DIR, "Qt6ConfigExtras.cmake"), encoding="utf-8") as f:
            real_extras = f.read()
        with open(os.path.join(real_prefix, QT_ARCHDATA, "mkspecs", "qconfig.pri"), encoding="utf-8") as f:
            real_qconfig = "".join(l for l in f if "QMAKE_MACOSX_DEPLOYMENT_TARGET" not in l)
        mirror(real_prefix, prefix, {extras, qconfig})

        build = os.path.join(scratch, "build")
        for supported, built_for, given, expected in ROWS:
            with open(extras, "w", encoding="utf-8") as f:
                f.write(real_extras + (f'set(QT_SUPPORTED_MIN_MACOS_VERSION "{supported}")\n' if supported else ""))
            with open(qconfig, "w", encoding="utf-8") as f:
                f.write(real_qconfig + (f"QMAKE_MACOSX_DEPLOYMENT_TARGET = {built_for}\n" if built_for else ""))
            result = configure(build, qt6, sysroot, [f"-DCMAKE_OSX_DEPLOYMENT_TARGET={given}"] if given else [])
            row = f"Qt's least {supported or '-'}, built for {built_for or '-'}, given {given or '-'}"
            if result.returncode != 0:
                failures.append(f"{row}: the configure failed\n{result.stdout[-2000:]}{result.stderr[-3000:]}")
                continue
            plist, lines = least_macos(build)
            print(f"{row}: Info.plist {plist}, compile lines {' '.join(sorted(lines))}")
            if plist != expected or lines != {expected}:
                failures.append(f"{row}: expected {expected}")

        # A font the configure cannot find, on a Mac: the message leads to the
        # Mac's steps, not to Debian's package script.
        missing = os.path.join(scratch, "no-fonts")
        result = configure(build, qt6, sysroot, [f"-DVORNACLE_INTER_DIR={missing}"])
        # CMake wraps a message's lines.
        said = " ".join((result.stdout + result.stderr).split())
        told = re.search(r"\S*Inter-Regular\.otf is missing[^.]*\.", said)
        print(f"missing Inter: {told.group(0) if told else said[-400:]}")
        if result.returncode == 0 or not told or "Building on a Mac" not in told.group(0) or \
                "install-deps" in said:
            failures.append(f"a missing font on a Mac is not led to the Mac's steps:\n{said[-3000:]}")
    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
