# cmake -DCOMPILER=<path> -DFLAGS=<a;b;c> -DSOURCE=<file> -P format_check.cmake
# The compiler takes SOURCE with -Werror=format as it stands, and refuses it
# with TAQUIL_WRONG_ARGUMENT for a format warning, not for anything else.
execute_process(
    COMMAND ${COMPILER} ${FLAGS} -Werror=format -fsyntax-only ${SOURCE}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "matching arguments refused:\n${output}${errors}")
endif()

execute_process(
    COMMAND ${COMPILER} ${FLAGS} -Werror=format -fsyntax-only -DTAQUIL_WRONG_ARGUMENT ${SOURCE}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(result EQUAL 0)
    message(FATAL_ERROR "a text passed for %d compiled without a format error")
endif()
if(NOT errors MATCHES "-Werror=format|-Wformat")
    message(FATAL_ERROR "refused, but not for its format:\n${output}${errors}")
endif()
