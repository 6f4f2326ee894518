# SPDX-License-Identifier: MIT
"""The hints hold: the module passes the type checker in its strictest mode,
a typed client of it passes too and runs, and a client with typing mistakes
is refused at each of them. Without mypy, the hints are at least resolved."""
import inspect
import os
import pathlib
import subprocess
import sys
import typing

import pytest

import dnsarray

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = pathlib.Path(dnsarray.__file__).resolve().parent


def mypy(*arguments):
    pytest.importorskip("mypy", reason="no mypy (on Debian: apt-get install mypy)")
    environment = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull, *arguments],
        capture_output=True,
        text=True,
        env=environment,
        cwd=str(PACKAGE.parent),
    )


def test_the_module_passes_strict_checking():
    result = mypy("-p", "dnsarray")
    assert result.returncode == 0, result.stdout


def test_a_typed_client_passes_and_runs():
    result = mypy(str(HERE / "typed_client.py"))
    assert result.returncode == 0, result.stdout
    run = subprocess.run([sys.executable, str(HERE / "typed_client.py")], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr


def test_typing_mistakes_are_refused():
    client = HERE / "bad_typed_client.py"
    result = mypy(str(client))
    # Each mistake is a line of code with a comment after it.
    wrong = [n for n, line in enumerate(client.read_text().splitlines(), 1) if "  # " in line]
    assert len(wrong) == 6
    flagged = {int(line.split(":")[1]) for line in result.stdout.splitlines() if ": error:" in line}
    assert flagged == set(wrong), result.stdout


def test_every_public_callable_is_hinted():
    # What a checker sees, resolved at run time too: no name that fails to resolve.
    public = [getattr(dnsarray, name) for name in dnsarray.__all__]
    members = [
        m
        for cls in public
        if inspect.isclass(cls)
        for n, m in vars(cls).items()
        if callable(m) and (not n.startswith("_") or n in ("__init__", "__getitem__", "__len__", "__iter__"))
    ]
    for function in [p for p in public if inspect.isfunction(p)] + members:
        hints = typing.get_type_hints(function)
        assert "return" in hints, function
        parameters = [p for p in inspect.signature(function).parameters if p not in ("self", "cls")]
        assert set(parameters) <= set(hints), function


def test_the_package_says_it_is_typed():
    assert (PACKAGE / "py.typed").is_file()
