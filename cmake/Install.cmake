# SPDX-License-Identifier: MIT
# Every install rule of the project: the library and its headers, the CMake
# package, the pkg-config file, the command, the manual pages and the API
# reference, each in a component.
include(CMakePackageConfigHelpers)
set(DNSARRAY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/DnsArray)

install(TARGETS dnsarray
    EXPORT DnsArrayTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
# DnsArray.h includes the nested types' headers; the C header stands alone.
install(FILES include/dnsarray/reading.h include/dnsarray/statements.h include/dnsarray/edits.h
    include/dnsarray/views.h include/dnsarray/c.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dnsarray COMPONENT dev)
install(EXPORT DnsArrayTargets
    NAMESPACE DnsArray::
    DESTINATION ${DNSARRAY_CMAKE_DIR}
    COMPONENT dev)
# The build tree is a package too, for DnsArray_DIR pointed at it.
export(EXPORT DnsArrayTargets NAMESPACE DnsArray:: FILE ${PROJECT_BINARY_DIR}/DnsArrayTargets.cmake)
configure_package_config_file(cmake/DnsArrayConfig.cmake.in
    ${PROJECT_BINARY_DIR}/DnsArrayConfig.cmake
    INSTALL_DESTINATION ${DNSARRAY_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DnsArrayConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/DnsArrayConfig.cmake
    ${PROJECT_BINARY_DIR}/DnsArrayConfigVersion.cmake
    DESTINATION ${DNSARRAY_CMAKE_DIR}
    COMPONENT dev)
# The lower-case names, for find_package(dnsarray), the spelling of the
# library and of its pkg-config name (CMake finds the directory whatever its
# case, but a file only by these two names): each includes its twin, so that
# the package is written once.
foreach(pair "Config;config" "ConfigVersion;config-version")
    list(GET pair 0 file)
    list(GET pair 1 lower)
    file(WRITE ${PROJECT_BINARY_DIR}/dnsarray-${lower}.cmake
        "# SPDX-License-Identifier: MIT\n"
        "# find_package(dnsarray) finds the DnsArray package: the same file.\n"
        "include(\"\${CMAKE_CURRENT_LIST_DIR}/DnsArray${file}.cmake\")\n")
    install(FILES ${PROJECT_BINARY_DIR}/dnsarray-${lower}.cmake DESTINATION ${DNSARRAY_CMAKE_DIR} COMPONENT dev)
endforeach()

# pkg-config: under the system prefix, plain paths, which pkg-config knows as
# the system's and leaves out of the flags; elsewhere paths relative to the
# file's own place, so that the tree can move.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
    set(DNSARRAY_PC_PREFIX "/usr")
    set(DNSARRAY_PC_WHERE "The paths are the system's, which pkg-config leaves out of the flags.")
else()
    set(DNSARRAY_PC_PREFIX "\${pcfiledir}")
    set(DNSARRAY_PC_WHERE "The prefix is found from where this file lies, so that a moved install\n# tree still works.")
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(DNSARRAY_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
        set(DNSARRAY_PC_WHERE "The paths are absolute, as the build was configured.")
    else()
        file(RELATIVE_PATH up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
        string(REGEX REPLACE "/$" "" up "${up}")
        string(APPEND DNSARRAY_PC_PREFIX "/${up}")
    endif()
endif()
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(DNSARRAY_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(DNSARRAY_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
configure_file(cmake/dnsarray.pc.in ${PROJECT_BINARY_DIR}/dnsarray.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dnsarray.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

install(FILES ${PROJECT_BINARY_DIR}/doc/libdnsarray.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev)
if(TARGET dnsarray_cli)
    install(TARGETS dnsarray_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
    # The file library comes with the command, which needs it, and serves
    # Python's edit_file; it is no development interface: no link name.
    install(TARGETS dnsarray_files LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tool NAMELINK_SKIP)
    install(FILES include/dnsarray/files.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dnsarray COMPONENT dev)
    install(FILES ${PROJECT_BINARY_DIR}/tools/dnsarray.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
    install(FILES tools/dnsarray.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME dnsarray COMPONENT tool)
endif()
if(TARGET docs)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/doc/html/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libdnsarray/html
        COMPONENT doc)
endif()
