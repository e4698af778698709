# Installation and the Debian package: the two programs in bin/, their
# manual pages, compressed, in share/man/man1/, and the licence and the
# Debian changelog in share/doc/quote-file-tools/. Tests, benchmarks and the
# test programs are not installed.
# A Windows build packs a ZIP instead (cmake/WindowsPackaging.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
  return()
endif()
include(GNUInstallDirs)

install(TARGETS fixer quarlen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the Debian changelog are installed compressed, as Debian
# keeps them: gzip -9n, so that the same text gives the same bytes (no name,
# no time stamp). Where gzip is missing they are installed as they are.
find_program(GZIP_PROGRAM gzip)
# Sets OUT to the file to install for SOURCE: its compressed copy NAME.gz in
# the build folder's DIR, or SOURCE itself without gzip.
function(compressed_copy source dir name out)
  if(GZIP_PROGRAM)
    set(copy ${CMAKE_BINARY_DIR}/${dir}/${name})
    add_custom_command(
      OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      COMMAND ${GZIP_PROGRAM} -9 -n -f ${copy}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    set(${out} ${copy}.gz PARENT_SCOPE)
  else()
    set(${out} ${source} PARENT_SCOPE)
  endif()
endfunction()

set(MAN_PAGE_FILES)
foreach(page fixer.1 quarlen.1)
  compressed_copy(${CMAKE_SOURCE_DIR}/man/${page} man ${page} file)
  list(APPEND MAN_PAGE_FILES ${file})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_PAGE_FILES})
install(FILES ${MAN_PAGE_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(PACKAGE_MAINTAINER "Quote file tools developers <quote-file-tools@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# The licence goes with every copy of the programs, installed or packaged,
# as share/doc/quote-file-tools/copyright in Debian's machine-readable
# form (the MIT licence is "Expat" there), made from LICENSE when CMake
# runs; beside it the Debian changelog of the release.
set(PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quote-file-tools)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/changelog.Debian.in)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
if(NOT license_text MATCHES "Copyright \\(c\\) ([^\n]*)\n")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line")
endif()
set(copyright_holders ${CMAKE_MATCH_1})
string(FIND "${license_text}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${license_text}" ${terms_start} -1 license_terms)
string(STRIP "${license_terms}" license_terms)
# A field's continuation lines start with a blank; an empty one is " .".
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms " ${license_terms}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quote-file-tools
Upstream-Contact: ${PACKAGE_MAINTAINER}

Files: *
Copyright: ${copyright_holders}
License: Expat

License: Expat
${license_terms}
")
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.Debian.in
               ${CMAKE_BINARY_DIR}/doc/changelog.Debian.in @ONLY)
compressed_copy(${CMAKE_BINARY_DIR}/doc/changelog.Debian.in doc changelog.Debian
                changelog_file)
add_custom_target(package_docs ALL DEPENDS ${changelog_file})
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${changelog_file}
        DESTINATION ${PACKAGE_DOC_DIR})

# The Debian package, built into packages/ of the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quote-file-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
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
