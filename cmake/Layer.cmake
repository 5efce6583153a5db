# tallyglass_layer(NAME [QT] [DEPS ...]): a static library made of every source in the
# current folder and its subfolders, with src/ as its include root so headers read
# "model/Date.h". A folder's main.cpp is a program's entry point, not part of the layer.
# QT runs moc over the layer's headers; the plain C++ layers never include Qt.
#
# moc of Qt 6.4 reads headers with the predefines of the compiler's default mode (CMake
# 3.25 asks g++ without -std, so C++17): it cannot parse the C++20 concepts of the model's
# record headers, and it parses <compare> only once Qt's own headers have included it. So
# a header that moc reads (one with Q_OBJECT, or one such a header includes) forward-
# declares the model's records instead of including them, and includes Qt's headers
# before any model header. Such headers point here with "for moc".
function(tallyglass_layer name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_QT})
  else()
    # A layer that so far has only headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tallyglass_tests(NAME [DEPS ...] [RESOURCE_LOCK lock] [NO_GTEST_MAIN] [WIDGETS]): one GoogleTest
# executable made of every test source in the current folder (not its subfolders, which may hold
# executables of their own), each test registered with CTest. Tests that share an
# outside resource (the keyring daemon of the test session) name the same lock, so
# ctest -j never runs them at the same time. NO_GTEST_MAIN leaves out GoogleTest's own
# main() for suites that bring theirs (a widget suite must create its QApplication first).
# WIDGETS marks suites that paint or run the tray program: under ThreadSanitizer they read
# the wider suppressions that also cover Qt's own painting and start-up threads.
function(tallyglass_tests name)
  cmake_parse_arguments(ARG "NO_GTEST_MAIN;WIDGETS" "RESOURCE_LOCK" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_NO_GTEST_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    TALLYGLASS_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # The label is the executable's name, so one suite can be picked: ctest -L '^app_tests$'.
  set(properties TIMEOUT 120 LABELS ${name})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_WIDGETS)
    list(APPEND properties ENVIRONMENT_MODIFICATION "${TALLYGLASS_WIDGET_TSAN_OPTIONS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# Appended to TSAN_OPTIONS for the widget suites. A later suppressions= wins, so the file
# named here holds the general entries and the Qt ones; scripts/test-tsan writes it.
set(TALLYGLASS_WIDGET_TSAN_OPTIONS
  "TSAN_OPTIONS=string_append::suppressions=${CMAKE_BINARY_DIR}/tsan-widgets.supp")
