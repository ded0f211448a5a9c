# Registers the native checks with the cross build's CTest: the project in
# this folder, built for the build machine by scripts/native-checks.sh.
add_test(NAME native_checks
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/native-checks.sh ${CMAKE_BINARY_DIR}/native)
set_tests_properties(native_checks PROPERTIES TIMEOUT 300)
