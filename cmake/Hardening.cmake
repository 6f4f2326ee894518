# SPDX-License-Identifier: MIT
# DNSARRAY_HARDEN: the flags a distribution would add, for builds that no
# distribution's flags reach.
include(CheckCXXCompilerFlag)
add_compile_options(-fstack-protector-strong)
# FORTIFY needs optimisation, and the address sanitizer checks those calls itself.
if(NOT DNSARRAY_SANITIZE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
# Not every target and compiler has these: each is probed.
check_cxx_compiler_flag(-fstack-clash-protection DNSARRAY_HAVE_STACK_CLASH_PROTECTION)
if(DNSARRAY_HAVE_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
endif()
check_cxx_compiler_flag(-fcf-protection DNSARRAY_HAVE_CF_PROTECTION)
if(DNSARRAY_HAVE_CF_PROTECTION)
    add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
