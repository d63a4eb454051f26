# qzdev_write_def_file(HEADER DEF): the module-definition file of qzdev.dll,
# made from the public header so that the DLL exports exactly the functions
# the header declares, by their plain names.
function(qzdev_write_def_file header def)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} lines REGEX "^QZDEV_API ")
  set(text "LIBRARY qzdev.dll\nEXPORTS\n")
  foreach(line IN LISTS lines)
    if(line MATCHES "(QZDEV_[A-Za-z0-9_]+)[ ]*\\(")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${def} CONTENT "${text}")
endfunction()
