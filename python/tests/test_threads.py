# SPDX-License-Identifier: MIT
"""Threads sharing one array: whatever they do, no memory is misused (run under
the sanitize build, AddressSanitizer sees any read of a freed node), every
method is atomic, and a walk that another thread changes raises RuntimeError."""
import sys
import threading

import pytest

from dnsarray import DnsArray

ROUNDS = 300


@pytest.fixture(autouse=True)
def switch_often():
    # Threads take turns every few bytecodes, so that a call's steps meet
    # another thread's as often as they can.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(interval)


def run_together(*jobs):
    failures = []

    def guarded(job):
        try:
            job()
        except BaseException as error:  # noqa: BLE001 - reported below
            failures.append(error)

    threads = [threading.Thread(target=guarded, args=(job,)) for job in jobs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures, failures


def test_walks_meet_every_change():
    array = DnsArray.from_values(["v%d" % i for i in range(200)])
    stop = threading.Event()
    seen = {"walks": 0, "changed": 0}

    def walk():
        while not stop.is_set():
            try:
                for value in array:
                    assert value.startswith("v") or value in ("x", "y")
                seen["walks"] += 1
            except RuntimeError:
                seen["changed"] += 1
            values = array.to_list()
            assert all(isinstance(v, str) for v in values)
            try:
                array[len(values) // 2]
                array[-1]
                array[3:40]
            except IndexError:
                pass  # emptied meanwhile

    def change():
        try:
            for i in range(ROUNDS):
                array.clear()
                array.extend("v%d" % k for k in range(i % 50 + 1))
                array.append("x")
                array.insert(i % 7, "y")
                del array[1:3]
                array[0:2] = ["v0", "v1", "v2"]
                array.remove("y")
                array.remove_duplicates()
                array.reverse()
                try:  # the other changer may have emptied it
                    array.pop()
                    array[0] = "v9"
                except IndexError:
                    pass
                array.read("{ v5; v6; }")
        finally:
            stop.set()

    run_together(walk, walk, change, change)
    assert seen["walks"] + seen["changed"] > 0


def test_each_method_is_atomic():
    array = DnsArray()
    per_thread = 400

    def adder(name):
        def job():
            for i in range(per_thread):
                if i % 2:
                    array.append("%s-%d" % (name, i))
                else:
                    array.extend(["%s-%d" % (name, i)])

        return job

    def reader():
        for _ in range(200):
            values = array.to_list()
            assert len(values) == len(set(values))  # no value seen twice, none torn
            snapshot = array.copy()
            assert len(snapshot) <= len(array) and array[: len(snapshot)] == snapshot  # values only come

    run_together(*(adder(n) for n in "abcd"), reader, reader)
    values = array.to_list()
    assert len(values) == 4 * per_thread
    assert sorted(values) == sorted("%s-%d" % (n, i) for n in "abcd" for i in range(per_thread))


def test_two_arrays_compared_both_ways_do_not_deadlock():
    a = DnsArray("x; y")
    b = DnsArray("x; y")

    def compare(first, second):
        def job():
            for _ in range(2000):
                assert first == second

        return job

    run_together(compare(a, b), compare(b, a), compare(a, b), compare(b, a))


def test_pops_never_take_one_value_twice():
    array = DnsArray.from_values(["v%d" % i for i in range(2000)])
    taken = []

    def popper():
        while True:
            try:
                taken.append(array.pop())
            except IndexError:
                return

    run_together(popper, popper, popper)
    assert sorted(taken) == sorted("v%d" % i for i in range(2000))
