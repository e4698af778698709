# How the tests start a program of this build. Natively, its own file. In a
# cross build the tests themselves run under CMAKE_CROSSCOMPILING_EMULATOR,
# but a program they start is run by the host as it is, so each program gets
# a small script beside the build that runs it under the emulator; the
# script execs, so a signal sent to its process reaches the program.
# PROGRAMS_EMULATED (1 or 0) tells the tests which way it is.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(PROGRAMS_EMULATED 1)
else()
  set(PROGRAMS_EMULATED 0)
endif()
function(program_for_tests out target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${out} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(script ${CMAKE_BINARY_DIR}/emulated/${target})
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(GENERATE OUTPUT ${script}
       CONTENT "#!/bin/sh\nexec ${emulator} \"$<TARGET_FILE:${target}>\" \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  set(${out} ${script} PARENT_SCOPE)
endfunction()
