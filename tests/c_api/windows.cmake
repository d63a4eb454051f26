# The public header as a C99 client on Windows sees it: built against qzdev.h
# and the import library, run under wine beside qzdev.dll.
add_executable(c99_program ${CMAKE_CURRENT_LIST_DIR}/c99_program.c)
set_target_properties(c99_program PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c99_program PRIVATE -std=c99 -pedantic -Werror -Wall -Wextra)
target_link_libraries(c99_program PRIVATE qzdev)
qzdev_add_wine_test(NAME c99_program COMMAND c99_program)
# qzdev.dll exports the header's functions by their plain names, and nothing else.
add_test(NAME dll_exports_only_flat_interface
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:qzdev> -DHEADER=${CMAKE_SOURCE_DIR}/qzdev/include/qzdev.h
          -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_CURRENT_LIST_DIR}/dll_exports.cmake)
# qzdev.dll loads into any process without starting a thread or making a
# window, until QZDEV_Init.
add_executable(dll_load ${CMAKE_CURRENT_LIST_DIR}/dll_load.c)
add_dependencies(dll_load qzdev)
qzdev_add_wine_test(NAME dll_loads_quietly COMMAND dll_load)
