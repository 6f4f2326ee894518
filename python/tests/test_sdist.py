# SPDX-License-Identifier: MIT
"""The source distribution builds on its own, away from the project's tree,
with the project's version and the typing marker."""
import pathlib
import subprocess
import sys
import tarfile
import zipfile

import pytest

import dnsarray

SOURCE = pathlib.Path(__file__).resolve().parent.parent


@pytest.mark.skipif(not (SOURCE / "setup.py").is_file(), reason="not in a source tree")
def test_the_sdist_builds_alone(tmp_path):
    pytest.importorskip("setuptools")

    def setup(directory, *arguments):
        result = subprocess.run(
            [sys.executable, "setup.py", "-q", *arguments], cwd=str(directory), capture_output=True, text=True
        )
        assert result.returncode == 0, result.stderr

    setup(SOURCE, "egg_info", "--egg-base", str(tmp_path), "sdist", "--dist-dir", str(tmp_path))
    archive = tmp_path / ("dnsarray-%s.tar.gz" % dnsarray.__version__)
    alone = tmp_path / "alone"
    with tarfile.open(archive) as sdist:
        sdist.extractall(alone)
    unpacked = alone / archive.name[: -len(".tar.gz")]
    setup(unpacked, "build", "--build-lib", str(tmp_path / "lib"))
    built = tmp_path / "lib" / "dnsarray"
    assert (unpacked / "LICENSE").read_text() == (SOURCE.parent / "LICENSE").read_text()
    assert (built / "py.typed").is_file()
    assert (built / "_version.py").read_text().endswith("version = %r\n" % dnsarray.__version__)


@pytest.mark.skipif(not (SOURCE / "setup.py").is_file(), reason="not in a source tree")
def test_the_wheel_carries_the_license(tmp_path):
    pytest.importorskip("wheel", reason="no wheel (on Debian: apt-get install python3-wheel)")
    result = subprocess.run(
        [sys.executable, "setup.py", "-q", "egg_info", "--egg-base", str(tmp_path)]
        + ["build", "--build-base", str(tmp_path / "build")]
        + ["bdist_wheel", "--dist-dir", str(tmp_path), "--bdist-dir", str(tmp_path / "wheel")],
        cwd=str(SOURCE),
        capture_output=True,
        text=True,
    )
    assert result.returncode == 0, result.stderr
    with zipfile.ZipFile(tmp_path / ("dnsarray-%s-py3-none-any.whl" % dnsarray.__version__)) as wheel:
        info = "dnsarray-%s.dist-info/" % dnsarray.__version__
        assert wheel.read(info + "LICENSE").decode() == (SOURCE.parent / "LICENSE").read_text()
        assert "License-File: LICENSE" in wheel.read(info + "METADATA").decode()
