# The Built-Using field of the package. Debian asks a binary package to name
# the source packages whose code it carries in itself: glymmer is linked
# static, so the C library's (libc.a) and zlib's (libz.a, which packs the PNG
# pictures), and both programs carry the C++ runtime (libstdc++.a,
# libgcc_eh.a). The versions are those installed where the package is built,
# asked of dpkg when it is configured.

# Sets out_var to "SOURCE (= VERSION)" for the source package of the file,
# failing the configuration when dpkg does not know it.
function(glymmer_source_package_of file out_var)
    file(REAL_PATH "${file}" real)
    execute_process(COMMAND dpkg-query --search "${real}"
                    OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "no Debian package holds ${real}, which the package carries")
    endif()
    string(REGEX REPLACE ":.*" "" package "${owner}")
    execute_process(COMMAND dpkg-query --show "--showformat=\${source:Package} (= \${source:Version})"
                            "${package}"
                    OUTPUT_VARIABLE source RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR source STREQUAL "")
        message(FATAL_ERROR "dpkg-query knows no source package of ${package}")
    endif()
    set(${out_var} "${source}" PARENT_SCOPE)
endfunction()

set(glymmer_built_using)
foreach(library libc.a libstdc++.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE library_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    glymmer_source_package_of("${library_path}" source)
    list(APPEND glymmer_built_using "${source}")
endforeach()
# The archive that the programs link (CMakeLists.txt finds it).
glymmer_source_package_of("${GLYMMER_ZLIB_ARCHIVE}" source)
list(APPEND glymmer_built_using "${source}")
list(REMOVE_DUPLICATES glymmer_built_using)
list(SORT glymmer_built_using)
list(JOIN glymmer_built_using ", " GLYMMER_BUILT_USING)
