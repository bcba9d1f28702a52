# Run by CPack on each package it has made: CPack writes no Built-Using
# field, so the package is unpacked, given the field (packaging/
# built_using.cmake says what it holds) and packed again with dpkg-deb, owned
# by root as CPack packed it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${tree}/DEBIAN/control" control)
    if(control MATCHES "\nBuilt-Using:")
        message(FATAL_ERROR "${package} has a Built-Using field already")
    endif()
    # After Depends, where Debian's own tools put it; the last line (the
    # description) stays last.
    string(REGEX REPLACE "\n(Depends: [^\n]*)\n"
                         "\n\\1\nBuilt-Using: ${CPACK_GLYMMER_BUILT_USING}\n" control "${control}")
    if(NOT control MATCHES "\nBuilt-Using:")
        message(FATAL_ERROR "${package} has no Depends field to put Built-Using after")
    endif()
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
