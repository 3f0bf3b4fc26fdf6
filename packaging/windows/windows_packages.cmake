# The Windows packages, made by the target zarn_packages into the build folder:
#   Zarn-<version>-setup.exe     the installer (NSIS: Debian's nsis package, makensis);
#   Zarn-<version>-portable.zip  Zarn.exe, its guide and its licence in a folder Zarn, without the
#                                marker DefSet.txt, so that the copy keeps its settings
#                                beside itself and registers itself at every start.
set(windows ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(ZARN_INSTALLER_NAME Zarn-${PROJECT_VERSION}-setup.exe)
set(ZARN_INSTALLER ${PROJECT_BINARY_DIR}/${ZARN_INSTALLER_NAME})
set(ZARN_PORTABLE_ZIP ${PROJECT_BINARY_DIR}/Zarn-${PROJECT_VERSION}-portable.zip)
set(ZARN_ICON ${PROJECT_SOURCE_DIR}/res/icons/program.ico)
set(ZARN_README ${PROJECT_SOURCE_DIR}/docs/ReadMe.htm)
set(ZARN_DEFSET ${windows}/DefSet.txt)
# The licence with Windows' line ends, so that Notepad and the installer's licence page
# show its lines as they are.
set(ZARN_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${ZARN_LICENSE} "${licence}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(ZARN_EXE $<TARGET_FILE:zarn>)

# The script names the program file, which only the generator knows.
configure_file(${windows}/zarn.nsi.in ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi.configured)

find_program(ZARN_MAKENSIS NAMES makensis)
if(ZARN_MAKENSIS)
  add_custom_command(OUTPUT ${ZARN_INSTALLER}
    COMMAND ${ZARN_MAKENSIS} -V2 -WX ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi
    DEPENDS zarn ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi ${ZARN_ICON} ${ZARN_README} ${ZARN_DEFSET}
            ${ZARN_LICENSE}
    VERBATIM)
  set(installer ${ZARN_INSTALLER})
else()
  message(STATUS "makensis not found (Debian package nsis): no installer")
  set(installer)
endif()

set(stage ${CMAKE_CURRENT_BINARY_DIR}/portable)
add_custom_command(OUTPUT ${ZARN_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/Zarn
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zarn> ${ZARN_README} ${ZARN_LICENSE}
          ${stage}/Zarn
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZARN_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
          ${CMAKE_COMMAND} -E tar cf ${ZARN_PORTABLE_ZIP} --format=zip Zarn
  DEPENDS zarn ${ZARN_README} ${ZARN_LICENSE}
  VERBATIM)

add_custom_target(zarn_packages DEPENDS ${installer} ${ZARN_PORTABLE_ZIP})
