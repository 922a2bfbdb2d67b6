"""Builds the noteflip extension from the repository's own C++ sources.

The package lives in the repository's python/ folder and compiles the
library (lib/) and the core it stands on straight from the tree above it,
so that `pip install ./python` needs no CMake build first. The version and
the version header come from project() in the top CMakeLists.txt, where the
number is kept.
"""

import glob
import os
import re
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

import pybind11

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The core's folders: every source in them is the core's.
CORE_FOLDERS = ["texts", "store", "smf", "mirror", "maps", "job"]
# The file operations the core leaves to the platform (replace/CMakeLists.txt).
REPLACE_POSIX = ["file_replace_posix.cpp", "file_open_posix.cpp", "remove_on_signal.cpp"]


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as top:
        found = re.search(r"project\(noteflip\s+VERSION\s+(\d+)\.(\d+)\.(\d+)", top.read())
    if not found:
        sys.exit("noteflip: no project(noteflip VERSION ...) in the top CMakeLists.txt")
    return found.groups()


def write_version_header(folder, major, minor, patch):
    """The header configure_file writes from cmake/noteflip_version.h.in."""
    with open(os.path.join(ROOT, "cmake", "noteflip_version.h.in"), encoding="utf-8") as source:
        text = source.read()
    values = {
        "NOTEFLIP_VERSION_TEXT": f"{major}.{minor}{patch}",
        "PROJECT_VERSION": f"{major}.{minor}.{patch}",
        "PROJECT_VERSION_MAJOR": major,
        "PROJECT_VERSION_MINOR": minor,
        "PROJECT_VERSION_PATCH": patch,
    }
    text = re.sub(r"@(\w+)@", lambda m: values[m.group(1)], text)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "noteflip_version.h"), "w", encoding="utf-8") as header:
        header.write(text)


def sources():
    found = [os.path.join("src", "_noteflip.cpp")]
    listed = [os.path.join(ROOT, "lib", "noteflip.cpp")]
    for folder in CORE_FOLDERS:
        listed += sorted(glob.glob(os.path.join(ROOT, folder, "*.cpp")))
    listed += [os.path.join(ROOT, "replace", name) for name in REPLACE_POSIX]
    missing = [path for path in listed if not os.path.exists(path)]
    if missing:
        sys.exit("noteflip: build from the repository's python/ folder; missing " + missing[0])
    return found + [os.path.relpath(path, HERE) for path in listed]


class BuildWithVersion(build_ext):
    def run(self):
        write_version_header(os.path.join(self.build_temp, "generated"), *VERSION)
        for extension in self.extensions:
            extension.include_dirs.append(os.path.join(self.build_temp, "generated"))
        super().run()


VERSION = project_version()

# The store is aligned to a large page on Linux, as the CMake build has it.
macros = [("NOTEFLIP_STORE_ALIGNMENT", "2097152")] if sys.platform.startswith("linux") else []

setup(
    version=".".join(VERSION),
    ext_modules=[
        Extension(
            "noteflip._noteflip",
            sources=sources(),
            include_dirs=[ROOT, pybind11.get_include()],
            define_macros=macros,
            language="c++",
            extra_compile_args=[
                "-std=c++17", "-fvisibility=hidden", "-O2", "-Wall", "-Wextra", "-Wpedantic"
            ],
        )
    ],
    cmdclass={"build_ext": BuildWithVersion},
)
