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


@pytest.fixture(scope="module")
def checked():
    # One run for the module and both clients: the checker's own start and the
    # standard library's stubs were most of each run's time. Its errors name
    # their file, so each test reads its own.
    pytest.importorskip("mypy", reason="no mypy (on Debian: apt-get install mypy)")
    environment = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    clients = [str(HERE / "typed_client.py"), str(HERE / "bad_typed_client.py")]
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull, "dnsarray"]
        + clients,
        capture_output=True,
        text=True,
        env=environment,
        cwd=str(PACKAGE.parent),
    )
    # 0: no error, 1: errors found; anything else stopped the check itself.
    assert result.returncode in (0, 1), result.stdout + result.stderr
    return result


def errors(result, where):
    """The error lines of the files under `where` (a path relative to the package's parent)."""
    return [
        line
        for line in result.stdout.splitlines()
        if ": error:" in line and (PACKAGE.parent / line.split(":")[0]).resolve().is_relative_to(where)
    ]


def test_the_module_passes_strict_checking(checked):
    assert errors(checked, PACKAGE) == [], checked.stdout


def test_a_typed_client_passes_and_runs(checked):
    assert errors(checked, HERE / "typed_client.py") == [], checked.stdout
    run = subprocess.run([sys.executable, str(HERE / "typed_client.py")], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr


def test_typing_mistakes_are_refused(checked):
    client = HERE / "bad_typed_client.py"
    # Each mistake is a line of code with a comment after it.
    wrong = [n for n, line in enumerate(client.read_text().splitlines(), 1) if "  # " in line]
    assert len(wrong) == 6
    flagged = {int(line.split(":")[1]) for line in errors(checked, client)}
    assert flagged == set(wrong), checked.stdout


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
