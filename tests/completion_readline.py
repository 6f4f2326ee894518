#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The bash completion as a person meets it: an interactive bash on a
terminal, its own readline and completion machinery, '=' in COMP_WORDBREAKS
as bash sets it, and the Tab key. Each case types a line and a Tab, then
Enter; `dnsarray` is a shell function there that prints its arguments, so
the line that runs is the line that completion made.

usage: completion_readline.py BASH COMPLETION
"""
import os
import pty
import select
import sys
import tempfile
import time


def run(bash, completion, work, typed):
    """The arguments `dnsarray` got after each typed line was completed and run."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb", "INPUTRC": "/dev/null",
               "HOME": work, "LC_ALL": "C"}
        os.execve(bash, [bash, "--norc", "--noprofile", "-i"], env)
    setup = (f"source '{os.path.abspath(completion)}' || exit 1\n"
             "dnsarray() { printf 'ARGS:'; printf '%s|' \"$@\"; printf 'END\\n'; }\n"
             "[[ $COMP_WORDBREAKS == *=* ]] && echo 'BREAKS''-HAVE-EQUALS'\n")
    os.write(fd, setup.encode())
    for line in typed:
        os.write(fd, line.encode() + b"\t")
        time.sleep(0.3)  # readline completes on the Tab before the Enter arrives
        os.write(fd, b"\n")
    os.write(fd, b"exit\n")
    out, deadline = b"", time.time() + 20
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.waitpid(pid, 0)
    text = out.decode(errors="replace").replace("\r", "")
    lines = text.split("\n")
    breaks = "BREAKS-HAVE-EQUALS" in lines
    # Only the function's own output starts a line with ARGS: and ends it with |END.
    got = [line[5:-3].split("|")[:-1] for line in lines if line.startswith("ARGS:") and line.endswith("|END")]
    return breaks, got, text


def main():
    bash, completion = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        for name in ("servers.conf", "servers two.conf", "other", "named.conf"):
            open(os.path.join(work, name), "w").close()
        os.mkdir(os.path.join(work, "only"))
        open(os.path.join(work, "only", "one.conf"), "w").close()
        cases = [
            ("dnsarray --file=ot", ["--file=other"]),
            ("dnsarray --output=na", ["--output=named.conf"]),
            ("dnsarray -l --file=servers\\ t", ["-l", "--file=servers two.conf"]),
            ("dnsarray --file=only/", ["--file=only/one.conf"]),
            ("dnsarray --js", ["--json"]),
            ("dnsarray -f ot", ["-f", "other"]),
        ]
        breaks, got, text = run(bash, completion, work, [typed for typed, _ in cases])
        failures = 0
        if not breaks:
            print("completion: '=' is not in COMP_WORDBREAKS: this tests nothing")
            failures += 1
        for i, (typed, wanted) in enumerate(cases):
            have = got[i] if i < len(got) else None
            if have != wanted:
                print(f"completion: {typed!r} + Tab ran dnsarray with {have!r}, not {wanted!r}")
                failures += 1
        if failures:
            print(text)
            return 1
        print(f"completion: {len(cases)} lines completed by bash's readline as typed")
        return 0


if __name__ == "__main__":
    sys.exit(main())
