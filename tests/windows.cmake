# The tests of the Windows build, run under wine (cmake/wine-tests.cmake):
# the portable suites on the simulated bus, whose channel and device events
# are the Windows backend's own, and the Windows machinery's own tests.
include(${CMAKE_SOURCE_DIR}/cmake/wine-tests.cmake)

# GoogleTest built for the target from Debian's sources (googletest).
set(QZDEV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QZDEV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main gmock)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()

# nlohmann/json is header-only: its host headers serve, without the rest of
# the host's include directory.
set(QZDEV_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${QZDEV_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${QZDEV_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${QZDEV_JSON_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)

# Test sources that exercise POSIX itself and stay out of the Windows suites:
# setenv with empty values (the Windows C runtime removes a variable set
# empty), a mutex holder made with fork(), SIGPIPE, thread and descriptor
# counts from /proc. The Windows machinery has its own tests under
# platform/windows/.
set(QZDEV_POSIX_ONLY_TESTS "/(diagnostics_test|mutex_holder_test|broken_stdout_test|close_flood_test)\\.cpp$")

# qzdev_add_test(NAME src... [ENVIRONMENT var=value...]): one GoogleTest
# program, run whole as one test (with that environment).
function(qzdev_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  set(sources ${arg_UNPARSED_ARGUMENTS})
  list(FILTER sources EXCLUDE REGEX "${QZDEV_POSIX_ONLY_TESTS}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE qzdev_core GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/qzdev ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QZDEV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    QZDEV_MODEL_DIR="${CMAKE_SOURCE_DIR}/models")
  qzdev_add_wine_test(NAME ${name} COMMAND ${name} --gtest_brief=1 TIMEOUT 600 ENVIRONMENT ${arg_ENVIRONMENT})
endfunction()

# Test support made for the system (file name suffix).
set(QZDEV_TEST_SYSTEM windows)
set(QZDEV_TEST_SUPPORT
  ${CMAKE_CURRENT_SOURCE_DIR}/support/descriptors.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/diagnostics_capture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/sim_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/test_driver.cpp)

include(descriptor/tests.cmake)
include(fuzz_regressions/tests.cmake)
include(platform/windows/tests.cmake)
include(io/tests.cmake)
include(drivers/tests.cmake)
include(core/tests.cmake)
include(c_api/windows.cmake)
include(faults/tests.cmake)
include(tools/windows.cmake)
include(app/tests.cmake)
include(app/win32/tests.cmake)
# The zip for a Windows machine: its contents, and no DLL a Windows machine lacks.
add_test(NAME windows_zip_contents
  COMMAND ${CMAKE_COMMAND} -DZIP=${QZDEV_WINDOWS_ZIP} -DOBJDUMP=${CMAKE_OBJDUMP}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/zip-check -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_zip.cmake)
