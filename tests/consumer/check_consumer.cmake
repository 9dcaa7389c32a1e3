# Installs a quillmap build into an empty prefix, checks what lands there (the public headers
# and nothing else of the sources), builds the consumer project against it and makes sure the
# consumer draws and fails exactly as the installed program does. The consumer's source is the
# library page's example (docs/library.md, given as README), which must show it unchanged.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_SOURCE_DIR=... -DEXAMPLE=... -DREADME=...
#       -DGENERATOR=... -DCXX_COMPILER=... -DARCHIVER=... [-DCXX_FLAGS=... -DLINKER_FLAGS=...]
#       -P check_consumer.cmake
#
# The consumer is built with the flags of the build it installs: a library instrumented by
# the sanitizers links only into a program that is instrumented too.
cmake_policy(SET CMP0057 NEW)

function(run_step what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

file(READ ${CONSUMER_SOURCE_DIR}/draw_diagram.cpp consumer_source)
file(READ ${README} readme)
string(FIND "${readme}" "```cpp\n${consumer_source}```\n" shown)
if(shown EQUAL -1)
  message(FATAL_ERROR "${README} does not show ${CONSUMER_SOURCE_DIR}/draw_diagram.cpp as it "
    "stands: copy the file into its cpp block")
endif()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB package_config ${prefix}/lib*/cmake/quillmap/quillmapConfig.cmake
  ${prefix}/lib/*/cmake/quillmap/quillmapConfig.cmake)
file(GLOB library ${prefix}/lib*/libquillmap_core.a ${prefix}/lib/*/libquillmap_core.a)
foreach(expected
    bin/quillmap
    bin/quillmap-check
    bin/quillmap-export
    share/man/man1/quillmap.1
    share/man/man1/quillmap-export.1
    share/quillmap/quillmap.schema.json
    include/quillmap/fd.hpp
    include/quillmap/quillmap.hpp
    include/quillmap/vocabulary.hpp)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "the install lacks ${expected}")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE ${prefix} ${prefix}/include/*)
list(SORT headers)
if(NOT headers STREQUAL "include/quillmap/fd.hpp;include/quillmap/quillmap.hpp;include/quillmap/vocabulary.hpp")
  message(FATAL_ERROR "the install holds headers besides the public ones: ${headers}")
endif()
if(NOT package_config OR NOT library)
  message(FATAL_ERROR "the install lacks the package configuration or the library")
endif()
# The library is the library alone: the programs' objects (their run, command line and checker)
# stay with the programs.
execute_process(COMMAND ${ARCHIVER} t ${library}
  RESULT_VARIABLE status OUTPUT_VARIABLE members ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing ${library} failed (${status}): ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" members "${members}")
foreach(member IN LISTS members)
  if(member MATCHES "^(run|main|check_run|findings|argument_definitions|command_line|display_name|error_report|help_text|styled_text|suggestion|usage_line)\\.")
    message(FATAL_ERROR "the library holds the programs' ${member}")
  endif()
endforeach()
if(NOT "quillmap.cpp.o" IN_LIST members AND NOT "quillmap.cpp.obj" IN_LIST members)
  message(FATAL_ERROR "the library lacks its face (quillmap.cpp.o): ${members}")
endif()

run_step("configuring the consumer" ${CMAKE_COMMAND}
  -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run_step("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

execute_process(COMMAND ${WORK_DIR}/build/draw_diagram ${EXAMPLE}
  RESULT_VARIABLE consumer_status OUTPUT_VARIABLE consumer_document ERROR_VARIABLE consumer_err)
execute_process(COMMAND ${prefix}/bin/quillmap --input ${EXAMPLE}
  RESULT_VARIABLE program_status OUTPUT_VARIABLE program_document ERROR_VARIABLE program_err)
if(NOT consumer_status EQUAL 0 OR NOT program_status EQUAL 0)
  message(FATAL_ERROR "drawing ${EXAMPLE}: consumer ${consumer_status} (${consumer_err}), "
    "program ${program_status} (${program_err})")
endif()
if(NOT consumer_document MATCHES "^<svg viewBox=")
  message(FATAL_ERROR "the consumer wrote no document:\n${consumer_document}")
endif()
if(NOT consumer_document STREQUAL program_document)
  message(FATAL_ERROR "the consumer and the program draw differently:\n"
    "${consumer_document}\n${program_document}")
endif()

# What the library rejects comes back as a value with the program's message: a specification
# of the wrong shape, a name the grid lacks, and a failed read (a directory opens, but does not
# read).
file(WRITE ${WORK_DIR}/bad.json "{\"states\": [], \"accept\": [], \"start\": 5}")
file(WRITE ${WORK_DIR}/unknown.json
  "{\"states\": [[\"a\"]], \"accept\": [], \"start\": \"b\", \"transitions\": []}")
foreach(rejected bad.json unknown.json prefix)
  execute_process(COMMAND ${WORK_DIR}/build/draw_diagram ${WORK_DIR}/${rejected}
    RESULT_VARIABLE consumer_status ERROR_VARIABLE consumer_err)
  execute_process(COMMAND ${prefix}/bin/quillmap --input ${WORK_DIR}/${rejected}
    RESULT_VARIABLE program_status ERROR_VARIABLE program_err)
  if(NOT consumer_status EQUAL 1 OR NOT program_status EQUAL 1
      OR NOT consumer_err STREQUAL program_err)
    message(FATAL_ERROR "rejecting ${rejected}: consumer ${consumer_status} (${consumer_err}), "
      "program ${program_status} (${program_err})")
  endif()
endforeach()
if(NOT consumer_err MATCHES "^Malformed machine specification: .*\\(os error [0-9]+\\)\n$")
  message(FATAL_ERROR "reading a directory: ${consumer_err}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/draw_diagram ${WORK_DIR}/bad.json
  ERROR_VARIABLE bad_err)
if(NOT bad_err STREQUAL "Malformed machine specification: invalid type: integer `5`, expected a string at line 1 column 40\n")
  message(FATAL_ERROR "rejecting bad.json: ${bad_err}")
endif()
message(STATUS "installed into ${prefix}; the consumer draws ${EXAMPLE} as the program does")
