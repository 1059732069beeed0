# tw_sanitized_opt(target): in sanitizer builds the program's code builds
# at -O1, the level the sanitizers are made for: the same checks at about
# half the compile time of -O2. The library keeps its release flags.
function(tw_sanitized_opt target)
  if(TW_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# tw_folder_library(name folder deps...): a static library of every source
# in a folder of app/. It sees app/ and, through tw_util, the library's
# public header; never the source root.
function(tw_folder_library name folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/shell/main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/app)
  target_link_libraries(${name} PUBLIC ${ARGN})
  tw_sanitized_opt(${name})
endfunction()

# tw_subsystem(sub deps...): tw_<sub> from app/<sub>/*.cpp (no Qt), and,
# when app/<sub>/forms/ has sources and Qt is in the build,
# tw_<sub>_forms from them, linking tw_<sub>, the Qt-backed platform layer
# and the forms of the subsystems <sub> depends on.
function(tw_subsystem sub)
  set(deps ${ARGN})
  tw_folder_library(tw_${sub} ${CMAKE_CURRENT_SOURCE_DIR}/${sub} ${deps})
  file(GLOB form_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/forms/*.cpp)
  if(NOT form_srcs OR NOT TW_QT)
    return()
  endif()
  add_library(tw_${sub}_forms STATIC ${form_srcs})
  set_property(GLOBAL APPEND PROPERTY TW_FORMS_TARGETS tw_${sub}_forms)
  set_target_properties(tw_${sub}_forms PROPERTIES AUTOMOC ON)
  tw_sanitized_opt(tw_${sub}_forms)
  target_include_directories(tw_${sub}_forms PUBLIC ${CMAKE_SOURCE_DIR}/app)
  target_link_libraries(tw_${sub}_forms PUBLIC tw_${sub} Qt6::Widgets)
  if(TARGET tw_platform_qt)
    target_link_libraries(tw_${sub}_forms PUBLIC tw_platform_qt)
  endif()
  foreach(d ${deps})
    if(TARGET ${d}_forms)
      target_link_libraries(tw_${sub}_forms PUBLIC ${d}_forms)
    endif()
  endforeach()
endfunction()

# tw_tests(folder [QT] [INCLUDES dirs...] LIBS libs...): one test program
# per *_test.cpp in a folder, each registered with CTest. Every program
# sees app/ and tests/. Programs without QT are headless: a CTest check
# makes sure none of them links a Qt library.
# Test code is most of the build: compiled lighter than the product. -Og
# keeps the sanitizers' checks and halves the code generation of -O1; line
# tables are enough for their stack traces.
set(TW_TEST_COMPILE_OPTIONS -Og -g1)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Lets ccache read sources built on the precompiled header.
  list(APPEND TW_TEST_COMPILE_OPTIONS -fpch-preprocess)
endif()

# Headers that most test sources include, parsed once per build into a
# precompiled header that every test program reuses: one for the headless
# tests, one for the Qt tests (their flags differ).
set(TW_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <limits> <map> <memory> <optional> <random> <set>
    <string> <utility> <vector>)
set(TW_TEST_QT_PCH_HEADERS <QApplication> <QImage> <QLabel> <QLineEdit> <QPushButton>
    <QTest> <QWidget>)

# tw_test_pch(): the targets that build the precompiled headers: executables
# like the test programs, so their compile flags are the same.
function(tw_test_pch)
  option(TW_TEST_PCH "Build the tests on precompiled headers" ON)
  if(NOT TW_TEST_PCH)
    return()
  endif()
  add_executable(tw_test_pch EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch_main.cpp)
  target_compile_options(tw_test_pch PRIVATE ${TW_TEST_COMPILE_OPTIONS})
  target_link_libraries(tw_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(tw_test_pch PRIVATE ${TW_TEST_PCH_HEADERS})
  if(TW_QT)
    find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
    add_executable(tw_test_qt_pch EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch_main.cpp)
    target_compile_options(tw_test_qt_pch PRIVATE ${TW_TEST_COMPILE_OPTIONS})
    target_link_libraries(tw_test_qt_pch PRIVATE GTest::gtest Qt6::Widgets Qt6::Test)
    target_precompile_headers(tw_test_qt_pch PRIVATE ${TW_TEST_PCH_HEADERS} ${TW_TEST_QT_PCH_HEADERS})
  endif()
endfunction()

# tw_test_build(target [QT]): the compile settings of one test program.
function(tw_test_build n)
  cmake_parse_arguments(B "QT" "" "" ${ARGN})
  target_compile_options(${n} PRIVATE ${TW_TEST_COMPILE_OPTIONS})
  target_link_libraries(${n} PRIVATE GTest::gtest)
  if(B_QT)
    # Every Qt test sees the same Qt modules, so one header serves them.
    find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
    target_link_libraries(${n} PRIVATE Qt6::Widgets Qt6::Test)
    if(TARGET tw_test_qt_pch)
      target_precompile_headers(${n} REUSE_FROM tw_test_qt_pch)
    endif()
  elseif(TARGET tw_test_pch)
    target_precompile_headers(${n} REUSE_FROM tw_test_pch)
  endif()
endfunction()

# tw_seeded_test(name source): labels the test "seeded" when its source
# draws random test data (tests/support/test_seed.h), itself or through a
# header of the tests it includes, so a run can repeat just those with
# another TW_TEST_SEED.
function(tw_seeded_test n src)
  get_filename_component(dir ${src} DIRECTORY)
  set(files ${src})
  file(STRINGS ${src} incs REGEX "^#include \"")
  foreach(inc ${incs})
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" h "${inc}")
    foreach(base ${dir} ${CMAKE_SOURCE_DIR}/tests)
      if(EXISTS ${base}/${h} AND NOT IS_DIRECTORY ${base}/${h})
        list(APPEND files ${base}/${h})
      endif()
    endforeach()
  endforeach()
  foreach(f ${files})
    file(STRINGS ${f} hit REGEX "test_seed\\.h")
    if(hit)
      set_property(TEST ${n} APPEND PROPERTY LABELS seeded)
      return()
    endif()
  endforeach()
endfunction()

function(tw_tests folder)
  cmake_parse_arguments(T "QT" "" "INCLUDES;LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    add_executable(${n} ${t})
    if(T_QT)
      tw_test_build(${n} QT)
    else()
      tw_test_build(${n})
    endif()
    target_link_libraries(${n} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/tests ${T_INCLUDES})
    add_test(NAME ${n} COMMAND ${n} --gtest_brief=1)
    tw_seeded_test(${n} ${t})
    set_tests_properties(${n} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;TW_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      TIMEOUT 600)
    # Tests that load libtolvo.so by name need it built first.
    add_dependencies(${n} tolvo)
    if(T_QT)
      set_target_properties(${n} PROPERTIES AUTOMOC ON)
    else()
      set_property(GLOBAL APPEND PROPERTY TW_HEADLESS_TESTS ${n})
    endif()
  endforeach()
endfunction()
