# Tests of the Windows build, run under wine (cmake/wine-run.sh as the
# crosscompiling emulator) in one wine environment per build tree: an Xvfb
# display, the prefix build-tree/wine/prefix, a persistent wine server and
# its desktop, started by the fixture test wine_environment_start and ended by
# wine_environment_stop.
#
#   qzdev_add_wine_test(NAME name COMMAND target-or-program args...
#                       [TIMEOUT seconds] [ENVIRONMENT var=value...])
# registers a test that needs that environment. A COMMAND that names an
# executable target runs under wine; anything else (a script that starts
# Windows programs itself through $QZDEV_WINE_RUN) runs as it is.
set(QZDEV_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(QZDEV_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)

if(NOT TEST wine_environment_start)
  add_executable(wine_desktop ${CMAKE_SOURCE_DIR}/cmake/wine-desktop.c)
  add_test(NAME wine_environment_start
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh start ${QZDEV_WINE_DIR} $<TARGET_FILE:wine_desktop>)
  add_test(NAME wine_environment_stop COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh stop ${QZDEV_WINE_DIR})
  set_tests_properties(wine_environment_start PROPERTIES FIXTURES_SETUP qzdev_wine TIMEOUT 600)
  set_tests_properties(wine_environment_stop PROPERTIES FIXTURES_CLEANUP qzdev_wine)
endif()

function(qzdev_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES
    FIXTURES_REQUIRED qzdev_wine
    TIMEOUT ${arg_TIMEOUT}
    ENVIRONMENT "QZDEV_WINE_DIR=${QZDEV_WINE_DIR};QZDEV_WINE_RUN=${QZDEV_WINE_RUN};${arg_ENVIRONMENT}")
endfunction()
