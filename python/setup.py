# SPDX-License-Identifier: MIT
"""The build hook of the Python module (pure Python, ctypes: one build serves
every Python 3 and every architecture). The metadata is in pyproject.toml; the
version comes from the project's one source, the VERSION of CMakeLists.txt's
project(): read there in a source tree, from PKG-INFO in an sdist (which
carries it), and written into the built package as dnsarray/_version.py."""
import email.parser
import pathlib
import runpy

from setuptools import setup
from setuptools.command.build_py import build_py

here = pathlib.Path(__file__).resolve().parent


def version():
    project_version = runpy.run_path(str(here / "dnsarray" / "_versioning.py"))["project_version"]
    found = project_version(here.parent)
    if found:
        return found
    info = here / "PKG-INFO"
    if info.is_file():
        return email.parser.Parser().parsestr(info.read_text())["Version"]
    raise SystemExit("no version: neither ../CMakeLists.txt (a source tree) nor PKG-INFO (an sdist)")


class BuildWithVersion(build_py):
    def run(self):
        super().run()
        target = pathlib.Path(self.build_lib) / "dnsarray" / "_version.py"
        target.write_text(
            "# SPDX-License-Identifier: MIT\n# Written by setup.py.\nversion = %r\n" % version()
        )


setup(version=version(), cmdclass={"build_py": BuildWithVersion})
