# Adds this source tree to a fresh project with add_subdirectory, the way FetchContent does,
# and checks that the project gets the library alone: no test, benchmark or fuzzer target or
# directory, and the consumer builds against the public header with nothing of src/
# in reach, and draws the example as the program does.
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCONSUMER_SOURCE_DIR=... -DEXAMPLE=... -DPROGRAM=...
#       -DGENERATOR=... -DCXX_COMPILER=... -P check_subproject.cmake

function(run_step what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/project)
file(WRITE ${WORK_DIR}/project/CMakeLists.txt "
cmake_minimum_required(VERSION 3.21)
project(quillmap_subproject LANGUAGES CXX)
add_subdirectory(${SOURCE_DIR} quillmap)
foreach(internal quillmap_tests quillmap_bench fuzz_run)
  if(TARGET \${internal})
    message(FATAL_ERROR \"the library's user got the internal target \${internal}\")
  endif()
endforeach()
get_property(rooms DIRECTORY ${SOURCE_DIR} PROPERTY SUBDIRECTORIES)
if(rooms)
  message(FATAL_ERROR \"the library's user got the directories \${rooms}\")
endif()
add_executable(draw_diagram ${CONSUMER_SOURCE_DIR}/draw_diagram.cpp)
target_link_libraries(draw_diagram PRIVATE quillmap::quillmap)
# Only include/ is in reach: a header of src/ must not be found.
file(WRITE \${PROJECT_BINARY_DIR}/reaches_inside.cpp \"#include \\\"drawing.hpp\\\"\\n\")
add_library(reaches_inside OBJECT EXCLUDE_FROM_ALL \${PROJECT_BINARY_DIR}/reaches_inside.cpp)
target_link_libraries(reaches_inside PRIVATE quillmap::quillmap)
")

set(build ${WORK_DIR}/build)
run_step("configure" ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${build} -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release)
run_step("build" ${CMAKE_COMMAND} --build ${build} --target draw_diagram)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target reaches_inside
  RESULT_VARIABLE inside OUTPUT_QUIET ERROR_QUIET)
if(inside EQUAL 0)
  message(FATAL_ERROR "the library's user can include the headers of src/")
endif()

execute_process(COMMAND ${build}/draw_diagram ${EXAMPLE} OUTPUT_VARIABLE drawn RESULT_VARIABLE status)
execute_process(COMMAND ${PROGRAM} --input ${EXAMPLE} OUTPUT_VARIABLE expected)
if(NOT status EQUAL 0 OR NOT drawn STREQUAL expected)
  message(FATAL_ERROR "the subproject's consumer does not draw ${EXAMPLE} as the program does")
endif()
