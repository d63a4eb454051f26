# The zip for a Windows machine: qzdev.dll with its import library and
# header, the programs and the README. `cmake --build build-windows --target
# windows-zip` writes qzdev-<version>-windows-x86_64.zip into the build tree.
set(QZDEV_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/qzdev-${PROJECT_VERSION}-windows-x86_64.zip)
set(stage ${CMAKE_BINARY_DIR}/windows-zip/qzdev-${PROJECT_VERSION}-windows-x86_64)
set(programs $<TARGET_FILE:qzdev_tool>)
if(TARGET zephalchk)
  list(APPEND programs $<TARGET_FILE:zephalchk>)
endif()
add_custom_command(OUTPUT ${QZDEV_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/bin ${stage}/lib ${stage}/include
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qzdev> ${programs} ${stage}/bin
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:qzdev> ${stage}/lib
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/qzdev/include/qzdev.h ${stage}/include
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${stage}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/windows-zip
          ${CMAKE_COMMAND} -E tar cf ${QZDEV_WINDOWS_ZIP} --format=zip qzdev-${PROJECT_VERSION}-windows-x86_64
  DEPENDS qzdev qzdev_tool $<$<TARGET_EXISTS:zephalchk>:zephalchk> ${CMAKE_SOURCE_DIR}/README.md
          ${CMAKE_SOURCE_DIR}/qzdev/include/qzdev.h
  VERBATIM)
add_custom_target(windows-zip ALL DEPENDS ${QZDEV_WINDOWS_ZIP})
