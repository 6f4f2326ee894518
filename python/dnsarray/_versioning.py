# SPDX-License-Identifier: MIT
"""The module's version, from the project's one source: the VERSION of
CMakeLists.txt's project(). A build writes it into _version.py; from a source
tree, it is read from CMakeLists.txt above the package."""
import importlib
import pathlib
import re
from typing import Optional

_PROJECT_VERSION = re.compile(r"^\s*VERSION (\d+\.\d+\.\d+)\s*$", re.M)


def project_version(directory: pathlib.Path) -> Optional[str]:
    """The project VERSION of the CMakeLists.txt in `directory`, or None."""
    try:
        match = _PROJECT_VERSION.search((directory / "CMakeLists.txt").read_text())
    except OSError:
        return None
    return match.group(1) if match else None


def module_version() -> str:
    try:
        # By name: the module exists only in a build.
        return str(importlib.import_module(__name__.rpartition(".")[0] + "._version").version)
    except ImportError:
        here = pathlib.Path(__file__).resolve().parent
        return project_version(here.parent.parent) or "0+unknown"
