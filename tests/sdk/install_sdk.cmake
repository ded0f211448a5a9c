# cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -P install_sdk.cmake
# Installs the SDK component of the build into a fresh folder, for the
# other SDK tests, and checks what it laid out.
include(${CMAKE_CURRENT_LIST_DIR}/sdk_layout.cmake)
file(REMOVE_RECURSE ${PREFIX})
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component sdk
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
taquil_check_sdk_layout(${PREFIX})
