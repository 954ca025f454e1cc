# Helpers shared by every folder: warnings, libraries and test registration.

function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# Every folder of src/ includes only the layers below it, and the core no
# Qt, D-Bus or OS header: tools/check-layering.py says which. It runs before
# any library of src/ compiles, and again whenever a source changes, so a
# core file that includes <sdbus-c++/sdbus-c++.h> fails the build even
# though the header sits in /usr/include.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE CORVANE_LAYERED_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.hpp ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/layering.stamp
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check-layering.py
          ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/layering.stamp
  DEPENDS ${CORVANE_LAYERED_SOURCES} ${PROJECT_SOURCE_DIR}/tools/check-layering.py
  COMMENT "Checking that every folder of src/ includes only the layers below it"
  VERBATIM)
add_custom_target(corvane_layering_check DEPENDS ${PROJECT_BINARY_DIR}/layering.stamp)

# corvane_include_link(ROOT LINK TARGET_PATH)
# Makes ROOT/LINK point at TARGET_PATH: one folder (or header) a library
# shows to itself and to whoever links it.
function(corvane_include_link root link target_path)
  get_filename_component(parent ${root}/${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE ${root}/${link})
  file(CREATE_LINK ${target_path} ${root}/${link} SYMBOLIC)
endfunction()

# corvane_library(NAME SOURCES ... [DEPS ...] [FOLDER f])
# A static library for the folder src/f (by default the folder of the
# calling CMakeLists.txt). Its include root holds that folder only, so a
# file sees "support/RunLoop.hpp" or "proximity/RSSISmoothingFilter.hpp"
# only when its library links the library of that folder.
function(corvane_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  corvane_include_link(${root} ${ARG_FOLDER} ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  add_dependencies(${name} corvane_layering_check)
  corvane_warnings(${name})
endfunction()

# corvane_test(NAME SOURCES ... DEPS ... LABEL unit|integration|ui [TIMEOUT s])
# One GoogleTest program, registered with CTest as one test carrying a label.
# What every test program compiles with: gtest and gmock, the tests' and the
# sources' folders, where the sources and the build are.
function(corvane_test_settings target)
  target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  corvane_warnings(${target})
  # Libraries on GLib compile with -pthread; every test does, so that all of
  # them agree with the shared precompiled header.
  target_compile_options(${target} PRIVATE -pthread)
  # The sanitizer build compiles the tests' own code unoptimised: it halves
  # their compile time, and the code under test keeps its optimisation.
  if(CORVANE_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS})
  endif()
endfunction()

# The headers nearly every test program parses, compiled once for all of
# them: most of a test file's compile time is gtest, gmock and the JSON
# library, not the test.
function(corvane_test_pch)
  if(TARGET corvane_test_pch)
    return()
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/corvane_test_pch.cpp "")
  add_library(corvane_test_pch STATIC ${PROJECT_BINARY_DIR}/corvane_test_pch.cpp)
  corvane_test_settings(corvane_test_pch)
  target_link_libraries(corvane_test_pch PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(corvane_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
    <chrono> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
endfunction()

function(corvane_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "corvane_test(${name}) needs a LABEL")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  corvane_test_pch()
  add_executable(${name} ${ARG_SOURCES})
  corvane_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  # Qt brings definitions of its own, which the shared header was built without.
  if(NOT ARG_DEPS MATCHES "_qt")
    target_precompile_headers(${name} REUSE_FROM corvane_test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()
