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

# Precompiled headers: the standard and Qt headers that most files include,
# parsed once for the whole build instead of once per file. Each set is
# compiled once, by a small donor target, and reused by every target that
# asks for it: quill_precompile(<target> CORE|WIDGETS) for the larger
# libraries; every test program gets the widget set with GoogleTest
# (tests/CMakeLists.txt). The donors' flags match their users' (position-
# independent code for libraries, executables for the tests); the users'
# own definitions don't reach these headers.
set(QUILL_PCH_CORE <algorithm> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>
    <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QLocale> <QLoggingCategory>
    <QString> <QStringList> <QTimer>)
set(QUILL_PCH_WIDGETS ${QUILL_PCH_CORE}
    <QAction> <QApplication> <QCheckBox> <QClipboard> <QComboBox> <QDialog> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMenu>
    <QMouseEvent> <QPainter> <QPlainTextEdit> <QPushButton> <QRadioButton> <QScrollBar>
    <QToolBar> <QVBoxLayout> <QWidget>)
if(QUILL_PRECOMPILE)
  add_library(quill_pch_core STATIC ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
  target_link_libraries(quill_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(quill_pch_core PRIVATE ${QUILL_PCH_CORE})
  add_library(quill_pch_widgets STATIC ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
  target_link_libraries(quill_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(quill_pch_widgets PRIVATE ${QUILL_PCH_WIDGETS})
  set_target_properties(quill_pch_core quill_pch_widgets PROPERTIES AUTOMOC OFF)
endif()
function(quill_precompile target kind)
  if(QUILL_PRECOMPILE)
    string(TOLOWER ${kind} kind)
    target_precompile_headers(${target} REUSE_FROM quill_pch_${kind})
  endif()
  # The larger libraries also compile their files in batches of eight (one
  # translation unit each): the inline Qt and standard code they all use is
  # then compiled once per batch. A file whose private names clash with a
  # neighbour's is left out of the batches with SKIP_UNITY_BUILD_INCLUSION.
  if(QUILL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# quill_targets_under(<out> <folder>...): the targets of these folders and
# of their subfolders.
function(quill_targets_under out)
  set(all)
  set(folders ${ARGN})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# quill_precompile_rest(<folder>...): the libraries and plug-ins of these
# folders (and their subfolders) that have no precompiled headers of their
# own get the widget set; their files are few and small, so the Qt headers
# were most of their compile time. No batches: their names were never kept
# apart for that.
function(quill_precompile_rest)
  if(NOT QUILL_PRECOMPILE)
    return()
  endif()
  quill_targets_under(targets ${ARGN})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(type MATCHES "^(STATIC|MODULE)_LIBRARY$" AND NOT own AND NOT reused)
      target_precompile_headers(${target} REUSE_FROM quill_pch_widgets)
    endif()
  endforeach()
endfunction()

# quill_moc_where_needed(<folder>...): targets of these folders (and their
# subfolders) none of whose files declares a Qt object get no moc step.
# Automatic moc otherwise runs for every target and compiles an empty
# generated file with the target's precompiled header, which costs as much
# as a small source file each time.
function(quill_moc_where_needed)
  quill_targets_under(targets ${ARGN})
  foreach(target ${targets})
    get_target_property(moc ${target} AUTOMOC)
    if(NOT moc)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
      # Moc also reads the header beside each source.
      cmake_path(REPLACE_EXTENSION path LAST_ONLY .h OUTPUT_VARIABLE header)
      foreach(file ${path} ${header})
        if(EXISTS ${file})
          file(STRINGS ${file} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
          if(found)
            set(needed ON)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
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

# The tests' own files compile at -O0: they run once per build, their
# expanded test bodies are the largest part of the build, and at -O0 they
# compile in two thirds of the time at -O1 while the cases take no longer as
# a whole (the slowest work is in the code they test). The code they test
# keeps the build's optimisation.
function(quill_test_optimisation target)
  if(QUILL_SANITIZE OR CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# quill_add_test(<target> SOURCES ... LIBS ...)
# A GoogleTest program; each case runs in its own process with a private
# registry file and the offscreen platform (see tests/support/TestMain.cpp).
# The program is also run once whole (<target>.whole): its cases must not
# depend on running alone.
function(quill_add_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${target} PRIVATE quill_test_main GTest::gtest ${T_LIBS})
  quill_test_optimisation(${target})
  if(QUILL_PRECOMPILE)
    target_precompile_headers(${target} REUSE_FROM quill_pch_tests)
  endif()
  # Test files compile in batches too: the project's own headers they share
  # are then read once per batch.
  # A fixture in a file's anonymous namespace is then in an included file,
  # which GCC warns of for the tests it derives. A file whose private names
  # clash with a neighbour's is left out with SKIP_UNITY_BUILD_INCLUSION.
  if(QUILL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # Each test also carries its program's name as a label, so that a stage
  # that builds only some programs can run just theirs (ctest -L).
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300 LABELS ${target})
  add_test(NAME ${target}.whole COMMAND ${target})
  # The larger programs start first, so that a parallel run of the whole
  # programs does not end waiting on one that started last.
  list(LENGTH T_SOURCES files)
  set_tests_properties(${target}.whole PROPERTIES TIMEOUT 900 LABELS "whole;${target}" COST ${files})
endfunction()

# quill_add_bench(<target> SOURCES ... LIBS ...)
function(quill_add_bench target)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  # Every benchmark keeps its settings in a folder of its own (PrivateSettings.cpp).
  add_executable(${target} ${B_SOURCES} ${CMAKE_SOURCE_DIR}/bench/PrivateSettings.cpp)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bin)
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${B_LIBS})
  if(QUILL_PRECOMPILE)
    target_precompile_headers(${target} REUSE_FROM quill_pch_bench)
  endif()
endfunction()
