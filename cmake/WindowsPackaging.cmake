# The Windows package: one ZIP holding, in one folder, fixer.exe and
# quarlen.exe (linked statically: no DLL needs to travel with them), the
# manual pages as plain text, the README for Windows users, the licence
# when the source tree has one, and the demo files with the batch file that
# cmd.exe runs. Text files get CR LF line ends, as Windows programs expect
# them.
install(TARGETS fixer quarlen RUNTIME DESTINATION .)

find_program(GROFF_PROGRAM groff)
set(WINDOWS_TEXT_FILES)
# Copies `source` to `name` in the build folder with CR LF line ends.
function(windows_text source name)
  set(target ${CMAKE_BINARY_DIR}/package-text/${name})
  add_custom_command(
    OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DTARGET=${target}
            -P ${CMAKE_SOURCE_DIR}/cmake/CrLfText.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/CrLfText.cmake
    VERBATIM)
  set(WINDOWS_TEXT_FILES ${WINDOWS_TEXT_FILES} ${target} PARENT_SCOPE)
endfunction()

# groff's output is redirected into man/, which no generator but Ninja makes
# for it.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
foreach(page fixer quarlen)
  if(GROFF_PROGRAM)
    # The page as it reads on a terminal, without bold or underline.
    set(plain ${CMAKE_BINARY_DIR}/man/${page}.plain)
    add_custom_command(
      OUTPUT ${plain}
      COMMAND ${GROFF_PROGRAM} -man -Tascii -P-cbou -rLL=78n ${CMAKE_SOURCE_DIR}/man/${page}.1
              > ${plain}
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1
      COMMENT "Formatting the manual page ${page}.1 as text")
    windows_text(${plain} ${page}.txt)
  else()
    message(STATUS "groff not found: the package holds the manual pages as their sources")
    windows_text(${CMAKE_SOURCE_DIR}/man/${page}.1 ${page}.1)
  endif()
endforeach()
# The README for Windows users, not the developers' README.md.
set(VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/cmake/README-windows.txt ${CMAKE_BINARY_DIR}/README-windows.txt
               @ONLY)
windows_text(${CMAKE_BINARY_DIR}/README-windows.txt README.txt)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  windows_text(${CMAKE_SOURCE_DIR}/LICENSE LICENSE.txt)
endif()
foreach(demo data.out tr.asc)
  install(FILES ${CMAKE_SOURCE_DIR}/demo/${demo} DESTINATION demo)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/demo/windows/datafix.bat DESTINATION demo)
add_custom_target(package_texts ALL DEPENDS ${WINDOWS_TEXT_FILES})
install(FILES ${WINDOWS_TEXT_FILES} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quote-file-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
