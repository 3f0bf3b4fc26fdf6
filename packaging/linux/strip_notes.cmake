# Run at install time, when installing stripped (cpack, cmake --install --strip): takes the
# compiler's notes (.comment: which compiler built each object) out of every program and
# library installed under bin/ and lib/, as Debian's own packaging tools do. They serve no
# one at run time. Needs ZARN_OBJCOPY.
if(NOT CMAKE_INSTALL_DO_STRIP OR NOT ZARN_OBJCOPY)
  return()
endif()
set(top "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${top}/bin/*" "${top}/lib/*")
foreach(file IN LISTS installed)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${ZARN_OBJCOPY}" --remove-section=.comment --remove-section=.note
                            "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
