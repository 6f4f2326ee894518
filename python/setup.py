# SPDX-License-Identifier: MIT
"""The Python module over libdnsarray's C interface: pure Python (ctypes), so
one build serves every Python 3 and every architecture."""
import pathlib
import re

from setuptools import setup

here = pathlib.Path(__file__).resolve().parent
# The release version lives in the library's CMakeLists.txt alone.
version = re.search(r"^\s*VERSION (\d+\.\d+\.\d+)\s*$", (here.parent / "CMakeLists.txt").read_text(), re.M).group(1)

setup(
    name="dnsarray",
    version=version,
    description="Ordered string lists in a brace-and-semicolon text form (libdnsarray)",
    license="MIT",
    packages=["dnsarray"],
    python_requires=">=3.7",
)
