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
# The packages take Zarn.exe stripped of its debug sections and symbol table, which the
# build keeps for finding a fault and which a user has no use for (about 2.3 MB with
# them, 1.4 MB without).
set(ZARN_EXE ${CMAKE_CURRENT_BINARY_DIR}/stripped/Zarn.exe)
add_custom_command(OUTPUT ${ZARN_EXE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/stripped
  # strip stamps the file with the time it ran unless told the release's.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZARN_SOURCE_DATE_EPOCH}
          ${CMAKE_STRIP} --strip-all -o ${ZARN_EXE} $<TARGET_FILE:zarn>
  DEPENDS zarn
  VERBATIM)

# The script names the program file, which only the generator knows.
configure_file(${windows}/zarn.nsi.in ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi.configured)

find_program(ZARN_MAKENSIS NAMES makensis)
if(ZARN_MAKENSIS)
  add_custom_command(OUTPUT ${ZARN_INSTALLER}
    COMMAND ${ZARN_MAKENSIS} -V2 -WX ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi
    DEPENDS ${ZARN_EXE} ${CMAKE_CURRENT_BINARY_DIR}/zarn.nsi ${ZARN_ICON} ${ZARN_README} ${ZARN_DEFSET}
            ${ZARN_LICENSE}
    VERBATIM)
  set(installer ${ZARN_INSTALLER})
else()
  message(STATUS "makensis not found (Debian package nsis): no installer")
  set(installer)
endif()

set(stage ${CMAKE_CURRENT_BINARY_DIR}/portable)
file(MAKE_DIRECTORY ${stage})
set(portable_files Zarn/LICENSE.txt Zarn/ReadMe.htm Zarn/Zarn.exe)
# Info-ZIP's zip writes the same archive from every build of one commit: the files named
# one by one in a fixed order, with the release's time, and no extra fields (cmake -E tar
# would store each file's access and change times besides).
find_program(ZARN_ZIP NAMES zip)
if(ZARN_ZIP)
  set(make_zip
      COMMAND touch -d @${ZARN_SOURCE_DATE_EPOCH} ${portable_files}
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZARN_ZIP} -X -D -q -9 ${ZARN_PORTABLE_ZIP}
              ${portable_files})
else()
  message(STATUS "zip not found (Debian package zip): the portable zip is made by "
                 "cmake -E tar, and two builds of it differ in its files' extra times")
  set(make_zip
      COMMAND ${CMAKE_COMMAND} -E tar cf ${ZARN_PORTABLE_ZIP} --format=zip
              "--mtime=${ZARN_SOURCE_DATE}" ${portable_files})
endif()
add_custom_command(OUTPUT ${ZARN_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/Zarn
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/Zarn
  COMMAND ${CMAKE_COMMAND} -E copy ${ZARN_EXE} ${ZARN_README} ${ZARN_LICENSE} ${stage}/Zarn
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZARN_PORTABLE_ZIP}
  ${make_zip}
  WORKING_DIRECTORY ${stage}
  DEPENDS ${ZARN_EXE} ${ZARN_README} ${ZARN_LICENSE}
  VERBATIM)

add_custom_target(zarn_packages DEPENDS ${installer} ${ZARN_PORTABLE_ZIP})
