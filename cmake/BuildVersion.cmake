# The version and the commit a build names in its --version.
#
# build_version(SOURCE_DIR VERSION OUT_VERSION OUT_COMMIT): the version is
# VERSION itself when the sources are the commit that set it in
# CMakeLists.txt (the release), else VERSION-N-gABBREV, N the commits since
# that one and ABBREV the commit's short name, as `git describe` writes it;
# the commit is the 40 hex digits of HEAD. Both are taken when CMake runs,
# and only when SOURCE_DIR is itself the top of a git checkout: otherwise,
# or without git, the version is VERSION and the commit "unknown" (a source
# archive, even one unpacked inside another checkout, is no checkout of its
# own).
#
# As a script, `cmake -DSOURCE_DIR=DIR -DVERSION=V -P BuildVersion.cmake`
# prints the two on one line each.

function(build_version source_dir version out_version out_commit)
  set(${out_version} ${version} PARENT_SCOPE)
  set(${out_commit} unknown PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel HEAD
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE answer RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" answer "${answer}")
  list(GET answer 0 top)
  list(GET answer 1 commit)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${source_dir}" source_top)
  if(NOT top STREQUAL source_top OR NOT commit MATCHES "^[0-9a-f]+$")
    return()
  endif()
  set(${out_commit} ${commit} PARENT_SCOPE)

  # The newest commit that brought the project line with this version.
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%H
                          "-Sproject(quotetools VERSION ${version}" -- CMakeLists.txt
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE release RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT release MATCHES "^[0-9a-f]+$")
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count ${release}..HEAD
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE since RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0 OR since EQUAL 0)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD
                  WORKING_DIRECTORY ${source_dir}
                  OUTPUT_VARIABLE abbrev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(${out_version} "${version}-${since}-g${abbrev}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  build_version(${SOURCE_DIR} ${VERSION} version commit)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${version}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${commit}")
endif()
