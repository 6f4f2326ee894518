# SPDX-License-Identifier: MIT
"""Each Python block of the README is a whole script: run, it prints exactly
the ```output block that follows it."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

import dnsarray


def readme():
    for parent in pathlib.Path(__file__).resolve().parents:
        if (parent / "README.md").exists() and (parent / "python").is_dir():
            return (parent / "README.md").read_text()
    pytest.skip("no README.md above the tests")


def test_python_blocks_print_what_they_show():
    text = readme()
    blocks = re.findall(r"^```python\n(.*?)^```\n+```output\n(.*?)^```", text, re.S | re.M)
    assert blocks, "no Python block with its output"
    assert len(blocks) == len(re.findall(r"^```python$", text, re.M)), "a Python block without its output"
    module_dir = str(pathlib.Path(dnsarray.__file__).resolve().parent.parent)
    env = dict(os.environ, PYTHONPATH=module_dir)
    for code, output in blocks:
        result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)
        assert result.returncode == 0, result.stderr
        assert result.stdout == output, code
