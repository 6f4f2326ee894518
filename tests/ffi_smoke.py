#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The C interface through Python's ctypes, as any language's FFI would use it."""
import ctypes
import sys

lib = ctypes.CDLL(sys.argv[1])
NUL_TERMINATED = ctypes.c_size_t(-1).value

lib.dnsarray_new.restype = ctypes.c_void_p
lib.dnsarray_free.argtypes = [ctypes.c_void_p]
lib.dnsarray_read.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
lib.dnsarray_add.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
lib.dnsarray_remove.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
lib.dnsarray_remove.restype = ctypes.c_size_t
lib.dnsarray_contains.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
lib.dnsarray_contains.restype = ctypes.c_bool
lib.dnsarray_size.argtypes = [ctypes.c_void_p]
lib.dnsarray_size.restype = ctypes.c_size_t
lib.dnsarray_to_text.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
lib.dnsarray_version.restype = ctypes.c_char_p
libc = ctypes.CDLL(None)
libc.free.argtypes = [ctypes.c_void_p]

a = lib.dnsarray_new()
assert a
assert lib.dnsarray_read(a, b"{ 192.0.2.1; ns1.example.net; }", NUL_TERMINATED) == 0
value = b"2001:db8::53"
assert lib.dnsarray_add(a, value, len(value)) == 0
assert lib.dnsarray_remove(a, b"192.0.2.1", NUL_TERMINATED) == 1
assert lib.dnsarray_contains(a, b"ns1.example.net", NUL_TERMINATED)
assert not lib.dnsarray_contains(a, b"ns1", NUL_TERMINATED)
assert lib.dnsarray_size(a) == 2
text = ctypes.c_void_p()
length = ctypes.c_size_t()
assert lib.dnsarray_to_text(a, ctypes.byref(text), ctypes.byref(length)) == 0
written = ctypes.string_at(text, length.value)
libc.free(text)
lib.dnsarray_free(a)
assert written == b"{ ns1.example.net; 2001:db8::53; }", written
print("ffi: ok,", lib.dnsarray_version().decode(), written.decode())
