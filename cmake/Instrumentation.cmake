# SPDX-License-Identifier: MIT
# The fuzzing, sanitizer and coverage options, as directory-wide flags, so that
# the library, the command, the tests in C and C++ and the fuzz targets are
# instrumented alike.
if(DNSARRAY_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "DNSARRAY_BUILD_FUZZERS needs clang (libFuzzer): use `cmake --workflow --preset fuzz`")
    endif()
    # A fuzzer against an uninstrumented library finds next to nothing.
    set(DNSARRAY_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(DNSARRAY_SANITIZE AND DNSARRAY_THREAD_SANITIZE)
    message(FATAL_ERROR "DNSARRAY_SANITIZE and DNSARRAY_THREAD_SANITIZE exclude each other")
endif()
if(DNSARRAY_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(DNSARRAY_THREAD_SANITIZE)
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
endif()
if(DNSARRAY_COVERAGE)
    # Atomic counters: the thread tests run the same code at once, and plain
    # counters would then come out wrong, even negative.
    add_compile_options(--coverage -fprofile-update=atomic)
    add_link_options(--coverage)
    # `cmake --workflow --preset coverage` ends with this report on src/, of the
    # library itself: its test-only copies for one reader path each define the
    # same functions at other lines, which gcovr cannot merge.
    find_program(GCOVR gcovr REQUIRED)
    add_custom_target(coverage
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/coverage
        COMMAND ${GCOVR} --root ${PROJECT_SOURCE_DIR} --filter ${PROJECT_SOURCE_DIR}/src/
            --object-directory ${PROJECT_BINARY_DIR} --exclude-directories ".*_copy\\.dir"
            --exclude-unreachable-branches --exclude-throw-branches
            --txt --branches --print-summary --html-details ${PROJECT_BINARY_DIR}/coverage/index.html
        USES_TERMINAL
        VERBATIM)
endif()
