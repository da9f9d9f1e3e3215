# Warnings for our own targets: call tarvel_warnings(<target>).
function(tarvel_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()

# wxWidgets as one target: link tarvel_wx instead of repeating the
# wxWidgets_* variables. Created once wxWidgets has been found.
function(tarvel_define_wx_target)
  if(NOT TARGET tarvel_wx)
    add_library(tarvel_wx INTERFACE)
    target_include_directories(tarvel_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(tarvel_wx INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(tarvel_wx INTERFACE ${wxWidgets_CXX_FLAGS})
    set(libraries ${wxWidgets_LIBRARIES})
    if(WIN32)
      # wx-config makes every program a windowed one; only tarvel.exe is
      # (WIN32_EXECUTABLE), tests and tools keep their console.
      list(REMOVE_ITEM libraries -mwindows -Wl,--subsystem,windows)
    endif()
    target_link_libraries(tarvel_wx INTERFACE ${libraries})
  endif()
endfunction()

# Marks a library as window-free logic: the wx-free check (a CTest test)
# fails when one of its sources, or a header beside them that they include,
# includes a wx header.
function(tarvel_logic_sources target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    set_property(GLOBAL APPEND PROPERTY TARVEL_LOGIC_SOURCES ${source})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARVEL_LOGIC_TARGETS ${target})
endfunction()

# The fonts GUI tests draw with: only the font files tests/support/fonts/
# links to (tests/support/fonts.conf), whatever else the machine has, so their
# widths are the same on every machine. Empty: the machine's own fonts.
set(TARVEL_TEST_FONTCONFIG "${CMAKE_CURRENT_LIST_DIR}/../tests/support/fonts.conf" CACHE STRING
  "fontconfig file the GUI tests run with (FONTCONFIG_FILE); empty for the machine's fonts")

# The ctest properties every GUI test gets: its label and its fonts.
function(tarvel_gui_test_properties out)
  set(properties LABELS gui)
  if(TARVEL_TEST_FONTCONFIG)
    get_filename_component(fonts "${TARVEL_TEST_FONTCONFIG}" ABSOLUTE)
    list(APPEND properties ENVIRONMENT "FONTCONFIG_FILE=${fonts}")
  endif()
  set(${out} ${properties} PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest.
#   tarvel_test(<name> SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI] [SUPPORT])
# GUI tests need a display; the test script runs the whole suite under xvfb-run.
# They run with the project's fonts (TARVEL_TEST_FONTCONFIG).
# SUPPORT links the shared test support (tests/support), whose main resets
# every program-wide global before each test.
function(tarvel_test name)
  cmake_parse_arguments(T "GUI;SUPPORT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Tests stand above every layer, wherever their folder is (the link graph
  # files them under tests/).
  set_property(TARGET ${name} PROPERTY TARVEL_TEST ON)
  # What every test may need of the operating system (TestPlatform.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(T_SUPPORT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} tarvel_test_main tarvel_test_support GTest::gmock GTest::gtest
      Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  endif()
  tarvel_warnings(${name})
  set(properties LABELS unit)
  if(T_GUI)
    tarvel_gui_test_properties(properties)
  endif()
  if(TARVEL_TESTS_WHOLE)
    # One test per program, all its cases in one process (under Wine a
    # process per case costs seconds), judged by GoogleTest's own result.
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${name} PROPERTIES ${properties} TIMEOUT 3000)
    if(T_GUI)
      set_property(DIRECTORY APPEND PROPERTY TARVEL_GUI_TEST_PROGRAMS ${name})
    endif()
    return()
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ${properties} TIMEOUT 120)
endfunction()

# One folder of function pages, in four parts:
#   STATE      its program-wide globals, as tarvel_<name>_state;
#   LOGIC      the pages' window-free logic and state, as tarvel_<name>_logic
#              (checked to include no wx header);
#   PAGES      the pages' windows, as tarvel_<name>_pages (GUI builds only);
#   TESTS      logic tests on the page bench, one executable test_<name>_logic;
#   GUI_TESTS  tests of the pages in the running program, test_<name>_gui.
#   tarvel_page_folder(<name> STATE a.cpp LOGIC l.cpp l.h PAGES b.cpp TESTS t.cpp GUI_TESTS g.cpp)
function(tarvel_page_folder name)
  cmake_parse_arguments(P "" "" "STATE;LOGIC;PAGES;TESTS;GUI_TESTS" ${ARGN})
  if(P_STATE)
    add_library(tarvel_${name}_state STATIC ${P_STATE})
    target_include_directories(tarvel_${name}_state PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    tarvel_warnings(tarvel_${name}_state)
    tarvel_logic_sources(tarvel_${name}_state)
  else()
    add_library(tarvel_${name}_state INTERFACE)
    target_include_directories(tarvel_${name}_state INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()

  add_library(tarvel_${name}_logic STATIC ${P_LOGIC})
  target_include_directories(tarvel_${name}_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tarvel_${name}_logic PUBLIC tarvel_${name}_state tarvel_page_core tarvel_uds)
  set_target_properties(tarvel_${name}_logic PROPERTIES LINKER_LANGUAGE CXX)
  tarvel_warnings(tarvel_${name}_logic)
  tarvel_logic_sources(tarvel_${name}_logic)

  if(TARVEL_BUILD_GUI)
    add_library(tarvel_${name}_pages STATIC ${P_PAGES})
    target_include_directories(tarvel_${name}_pages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(tarvel_${name}_pages PUBLIC tarvel_${name}_logic tarvel_page_ui)
    tarvel_warnings(tarvel_${name}_pages)
  endif()

  if(TARVEL_BUILD_TESTS AND P_TESTS)
    tarvel_test(test_${name}_logic SOURCES ${P_TESTS} LIBS tarvel_${name}_logic tarvel_connection SUPPORT)
  endif()
  if(TARVEL_BUILD_TESTS AND TARVEL_BUILD_GUI AND P_GUI_TESTS)
    tarvel_test(test_${name}_gui SOURCES ${P_GUI_TESTS} LIBS tarvel_app SUPPORT GUI)
    add_dependencies(test_${name}_gui tarvel_data)
  endif()
endfunction()

# Tests of this folder that read pixels off the screen run alone: the GUI
# tests of a run share one display, and another test's window could lie over
# the spot they read. The names are those the GoogleTest discovery gives
# (Suite.Name); call this after the folder's tests are declared, so the
# properties are set once the tests exist.
#   tarvel_tests_run_alone(Suite.Name ...)
# Where each test program is one test (TARVEL_TESTS_WHOLE), the folder's
# window test programs run alone instead.
function(tarvel_tests_run_alone)
  if(NOT TARVEL_BUILD_TESTS OR NOT TARVEL_BUILD_GUI)
    return()
  endif()
  if(TARVEL_TESTS_WHOLE)
    get_property(programs DIRECTORY PROPERTY TARVEL_GUI_TEST_PROGRAMS)
    if(programs)
      set_tests_properties(${programs} PROPERTIES RUN_SERIAL TRUE)
    endif()
    return()
  endif()
  string(MD5 key "${CMAKE_CURRENT_SOURCE_DIR}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/run_alone_${key}.cmake)
  set(content "")
  foreach(name ${ARGN})
    string(APPEND content "set_tests_properties(\"${name}\" PROPERTIES RUN_SERIAL TRUE)\n")
  endforeach()
  file(WRITE ${file} "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
