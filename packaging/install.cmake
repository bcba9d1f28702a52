# Installing and packaging. `make install` copies the programs, the manual page
# and the copyright file under the GNU directory layout; `make deb` builds a
# Debian package of the same files with CPack, in a tree of its own.
include(GNUInstallDirs)

find_program(GZIP_EXECUTABLE gzip REQUIRED)

# Debian wants manual pages and changelogs compressed, and without a time
# stamp in the gzip header (-n) so that two builds give the same bytes.
function(add_gzipped_file target source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${output}
                       DEPENDS ${source})
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The manual page names the version where it shows `glymmer --version`; it must
# be the one set above.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/glymmer.1 glymmer_man_versions
     REGEX "glymmer [0-9]+\\.[0-9]+\\.[0-9]+")
foreach(line IN LISTS glymmer_man_versions)
    if(NOT line MATCHES "glymmer ${PROJECT_VERSION}([^.0-9]|$)")
        message(FATAL_ERROR "docs/glymmer.1 names another version than ${PROJECT_VERSION}: ${line}")
    endif()
endforeach()

# The newest entry of the package's changelog must name the version set above,
# or lintian and apt would disagree with `glymmer --version`.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog glymmer_changelog_top LIMIT_COUNT 1)
if(NOT glymmer_changelog_top MATCHES "^glymmer \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${glymmer_changelog_top}', "
                        "not with version ${PROJECT_VERSION}")
endif()

# Everything the install rules copy, so that `make install` builds no tests.
add_custom_target(glymmer_installable)

# Each program in bindir has its manual page, docs/PROGRAM.1.
install(TARGETS ${glymmer_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program IN LISTS glymmer_programs)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1.gz)
    add_gzipped_file(${program}_man_page ${PROJECT_SOURCE_DIR}/docs/${program}.1 ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    add_dependencies(glymmer_installable ${program} ${program}_man_page)
endforeach()

# The helpers are no commands of their own: no manual page, outside PATH.
# glymmer finds them as ../libexec/glymmer/ from its own folder, so the two
# folders must keep that distance.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_LIBEXECDIR STREQUAL "libexec")
    message(FATAL_ERROR "glymmer finds its helpers in ../libexec/glymmer/ from bin/")
endif()
install(TARGETS ${glymmer_helper_programs}
        RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/glymmer)
add_dependencies(glymmer_installable ${glymmer_helper_programs})

set(glymmer_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/glymmer)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${glymmer_doc_dir})

if(NOT GLYMMER_DEB)
    return()
endif()

# The one setting of who maintains the package: the Maintainer field and the
# signature of the changelog's entries both come from it.
set(GLYMMER_MAINTAINER "GLYMMER maintainers <maintainers@users.noreply.c-seed-60d5e2f1.example>"
    CACHE STRING "The Maintainer field of the Debian package and of its changelog")

# The package is native: this project packages itself, so its version has no
# Debian revision and its one changelog is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog
               @ONLY)
set(glymmer_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_gzipped_file(glymmer_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog ${glymmer_changelog})
install(FILES ${glymmer_changelog} DESTINATION ${glymmer_doc_dir})
# A tag lintian should not raise for this package is named, with the reason,
# in packaging/lintian-overrides.
if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME glymmer)
endif()

include(${PROJECT_SOURCE_DIR}/packaging/built_using.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glymmer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GLYMMER_MAINTAINER})
set(CPACK_GLYMMER_BUILT_USING ${GLYMMER_BUILT_USING})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/add-built-using.cmake)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link (glymmer is static, the
# window program links the C library); SDL2 is only opened when a window can
# be shown, so it is a recommendation, not a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_STRIP_FILES ON)
set(CPACK_GLYMMER_STRIP ${CMAKE_STRIP})
set(CPACK_GLYMMER_PROGRAM_DIRS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBEXECDIR}/glymmer)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip-notes.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show, extract and edit the fonts of SCI games")
# CPack puts the summary in front of the long description itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "GLYMMER is for people who work on games made for Sierra's SCI adventure
game interpreter. It lists the fonts of a game's folder, reading its
resource archive and patch files, and extracts any of them to a file of its
own. It takes a font out to BDF for a font editor such as FontForge and
brings the edited BDF back as a patch font the game loads. It shows a font
of 128 characters as the DOS tool did: converted to a font file of the WGT
graphics toolkit, temp.wfn, its glyphs on an emulated 320x200 VGA screen,
in an SDL2 window, in the terminal as kitty graphics, sixel or braille, or
written to a PNG file; and a chart shows a font of 1 to 256 characters.")
include(CPack)
