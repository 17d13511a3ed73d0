# Build helpers shared by every folder.

# Adds every direct subfolder of the current source folder that has a
# CMakeLists.txt, in name order (targets may refer to each other by name).
function(quill_add_subfolders)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# quill_add_plugin(<target> <file name without .adc> SOURCES ... LIBS ...)
# A driver plug-in: an ELF shared object named <name>.adc in bin/Drivers.
function(quill_add_plugin target name)
  cmake_parse_arguments(P "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR ${QUILL_DRIVERS_DIR})
  endif()
  add_library(${target} MODULE ${P_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name} SUFFIX ".adc"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
    BUILD_RPATH "$ORIGIN/..;$ORIGIN")
  target_link_libraries(${target} PRIVATE ${P_LIBS})
endfunction()

# quill_add_test(<target> SOURCES ... LIBS ...)
# A GoogleTest program; each case runs in its own process with a private
# registry file and the offscreen platform (see tests/support/TestMain.cpp).
function(quill_add_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${target} PRIVATE quill_test_main GTest::gtest ${T_LIBS})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endfunction()

# quill_add_bench(<target> SOURCES ... LIBS ...)
function(quill_add_bench target)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${B_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bin)
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()
