# The installed library as its users see it: examples built against a
# temporary install, with find_package and with pkg-config.
add_test(NAME install_and_build_examples
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install_and_build_examples PROPERTIES TIMEOUT 300)
