# SPDX-License-Identifier: MIT
# Whether a sanitizer instruments the build, through an option or through flags
# the builder passed (say CMAKE_CXX_FLAGS_DEBUG="-g -fsanitize=address"): found
# by building a probe, not by searching the flags. Sets DNSARRAY_INSTRUMENTED;
# included after every directory-wide option is in place.
set(probe_flags -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
get_directory_property(probe_options COMPILE_OPTIONS)
list(FILTER probe_options EXCLUDE REGEX "^\\$<")  # the configuration-dependent ones add no runtime
list(JOIN probe_options " " probe_options)
get_directory_property(probe_links LINK_OPTIONS)
list(FILTER probe_links EXCLUDE REGEX "^(\\$<|LINKER:)")
list(JOIN probe_links " " probe_links)
list(APPEND probe_flags "-DCMAKE_SHARED_LINKER_FLAGS=${CMAKE_SHARED_LINKER_FLAGS} ${probe_links}")
foreach(config "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    list(APPEND probe_flags "-DCMAKE_CXX_FLAGS${config}=${CMAKE_CXX_FLAGS${config}} ${probe_options}")
endforeach()
if(NOT probe_flags STREQUAL DNSARRAY_PROBED_FLAGS)  # probed again whenever the flags change
    try_compile(plain ${PROJECT_BINARY_DIR}/runtime_probe ${CMAKE_CURRENT_LIST_DIR}/runtime_probe
        runtime_probe CMAKE_FLAGS ${probe_flags} OUTPUT_VARIABLE probe_output)
    if(plain)
        set(DNSARRAY_INSTRUMENTED OFF CACHE INTERNAL "A sanitizer instruments the build")
    else()
        message(STATUS "A sanitizer instruments the build: the library links without --no-undefined, "
            "and the tests that replace the allocator or load the library elsewhere stand aside")
        set(DNSARRAY_INSTRUMENTED ON CACHE INTERNAL "A sanitizer instruments the build")
    endif()
    set(DNSARRAY_PROBED_FLAGS "${probe_flags}" CACHE INTERNAL "The flags of that probe")
endif()
