# The Debian package, built and unpacked into a scratch root.
add_test(NAME deb_package COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/deb_package_test.sh
  ${CMAKE_BINARY_DIR} $<TARGET_FILE:qrx-eval>)
set_tests_properties(deb_package PROPERTIES TIMEOUT 300)
