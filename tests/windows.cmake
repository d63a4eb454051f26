# What the tests of the Windows build need: wine (cmake/wine-tests.cmake),
# GoogleTest and nlohmann/json for the target, the list of test sources that
# stay POSIX-only, and the check of the zip.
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

# Test sources that stay out of the Windows suites, each for its reason:
# mutex_holder_test: its holder is a child made with fork() (Windows has no
#   fork; platform/windows/named_mutex_test holds the mutex from a second
#   process, abandoned holder included).
set(QZDEV_POSIX_ONLY_TESTS "/(mutex_holder_test)\\.cpp$")

# The zip for a Windows machine: its contents, and no DLL a Windows machine lacks.
add_test(NAME windows_zip_contents
  COMMAND ${CMAKE_COMMAND} -DZIP=${QZDEV_WINDOWS_ZIP} -DOBJDUMP=${CMAKE_OBJDUMP}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/zip-check -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_zip.cmake)
