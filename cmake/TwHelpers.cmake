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
function(tw_tests folder)
  cmake_parse_arguments(T "QT" "" "INCLUDES;LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    add_executable(${n} ${t})
    # Test code is most of the build: compiled lighter than the product
    # (line tables are enough for the sanitizers' stack traces).
    target_compile_options(${n} PRIVATE -O1 -g1)
    target_link_libraries(${n} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/tests ${T_INCLUDES})
    add_test(NAME ${n} COMMAND ${n} --gtest_brief=1)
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
