# Run by CPack on the staged files, after CPack stripped the symbols and before
# it packs them: the programs also lose the compiler's .comment and .note
# sections, as Debian's own packages do. Those sections only name the tools
# that made the binary.
file(GLOB programs
     "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GLYMMER_BINDIR}/*")
if(NOT programs)
    message(FATAL_ERROR "no programs staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_GLYMMER_STRIP} --remove-section=.comment
                            --remove-section=.note ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
