# Helpers every module folder uses, so each CMakeLists.txt says only what is its own.
#
#   orv_library(<target> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#     A static library (or an interface library when it has no sources). Headers are included by their
#     path from the source root: #include "platform/concurrent/StateFlow.hpp".
#
#   orv_tests(<target> SOURCES <files...> [DEPS <targets...>])
#     A GoogleTest program <target>_tests linked with <target>, registered test by test with ctest.

set(ORV_WARNINGS -Wall -Wextra)

function(orv_apply_flags target visibility)
  target_compile_options(${target} ${visibility} ${ORV_WARNINGS})
  if(ORV_WERROR)
    target_compile_options(${target} ${visibility} -Werror)
  endif()
endfunction()

function(orv_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    orv_apply_flags(${target} PRIVATE)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(orv_tests target)
  if(NOT ORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target}_tests ${ARG_SOURCES})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  orv_apply_flags(${target}_tests PRIVATE)
  gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVELTIDE_TEST=1")
endfunction()
