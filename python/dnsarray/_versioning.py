# SPDX-License-Identifier: MIT
"""The module's version, from the project's one source: the VERSION of
CMakeLists.txt's project(). A build writes it into _version.py; from a source
tree, it is read from CMakeLists.txt above the package."""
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
        from ._version import version  # type: ignore[import]

        return str(version)
    except ImportError:
        here = pathlib.Path(__file__).resolve().parent
        return project_version(here.parent.parent) or "0+unknown"
