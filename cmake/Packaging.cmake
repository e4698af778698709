# Installation and the Debian package: the two programs in bin/ and their
# manual pages, compressed, in share/man/man1/. Tests, benchmarks and the
# test programs are not installed.
include(GNUInstallDirs)

install(TARGETS fixer quarlen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as Debian keeps them: gzip -9n, so
# that the same page gives the same bytes (no name, no time stamp). Where
# gzip is missing they are installed as they are.
find_program(GZIP_PROGRAM gzip)
set(MAN_PAGE_FILES)
foreach(page fixer.1 quarlen.1)
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(GZIP_PROGRAM)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/man/${page}
      COMMAND ${GZIP_PROGRAM} -9 -n -f ${CMAKE_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND MAN_PAGE_FILES ${compressed})
  else()
    list(APPEND MAN_PAGE_FILES ${source})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_PAGE_FILES})
install(FILES ${MAN_PAGE_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package, built into packages/ of the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quote-file-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(PACKAGE_MAINTAINER "Quote file tools developers <quote-file-tools@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split daily quote downloads into symbol files; comma-to-tab converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Two console programs for daily market quotes kept in plain text files
(code page 437, CR LF line ends). fixer is a menu on an 80x25 colour text
screen: it splits the download file data.out into one comma-separated file
per symbol, creating or appending to them, rewrites the prices of tr.asc
into points and 32nds, and runs the user's datafix.bat or a shell. quarlen
converts a comma-separated file into a tab-separated one.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
# The dependencies are the shared libraries the programs link, found by
# dpkg-shlibdeps (package dpkg-dev, installed by scripts/setup.sh).
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found: the package names its libraries without versions")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
# `make package_source` packs the sources alone.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/")
include(CPack)
