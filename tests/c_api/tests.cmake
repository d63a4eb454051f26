# The public header as a C99 client sees it, against the shared library.
add_executable(c99_program ${CMAKE_CURRENT_LIST_DIR}/c99_program.c)
set_target_properties(c99_program PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(c99_program PRIVATE -std=c99 -pedantic -Werror -Wall -Wextra)
target_link_libraries(c99_program PRIVATE qzdev)
add_test(NAME c99_program COMMAND c99_program)
# Only the flat interface leaves the shared library.
add_test(NAME shared_library_exports_only_flat_interface
  COMMAND sh -c "nm -D --defined-only \"$<TARGET_FILE:qzdev>\" | awk '{print $3}' | grep -v '^QZDEV_' | grep -v '^$' && exit 1 || exit 0")
