# Helpers shared by every module's CMakeLists.txt.
#
#   zw_module(DEPS <targets...> [SOURCES <files...>])
#     A static library named after its folder: src/platform/json -> zw_platform_json.
#     Without SOURCES it takes every *.cpp of its own folder (not of subfolders).
#   zw_test(DEPS <targets...> [SOURCES <files...>])
#     A GoogleTest program named after its folder: tests/platform/json -> test_platform_json,
#     registered with CTest. Tests see ZW_SOURCE_DIR, ZW_BINARY_DIR and ZW_FAKES_BIN.
#   zw_bench(NAME <name> DEPS <targets...> SOURCES <files...>)
#     A benchmark program bench_<name>; in a test build without ZW_BENCH only compiled.
#   zw_fuzz(NAME <name> DEPS <targets...> SOURCES <files...>)

function(_zw_rel_name out prefix)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/${prefix}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${rel}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(zw_module)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  _zw_rel_name(name src)
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_library(zw_${name} STATIC ${ARG_SOURCES})
  target_include_directories(zw_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(zw_${name} PUBLIC ${ARG_DEPS})
  set(ZW_LAST_TARGET zw_${name} PARENT_SCOPE)
endfunction()

function(zw_test)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  _zw_rel_name(name tests)
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT ARG_SOURCES)
    message(STATUS "test_${name}: no test sources yet")
    return()
  endif()
  add_executable(test_${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/test_env.cpp")
  target_include_directories(test_${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  # gtest_discover_tests keeps only the first item of a list property, so the variables every
  # test relies on are compiled in and set at start (test_env.cpp) instead.
  target_compile_definitions(test_${name} PRIVATE
    "ZW_TEST_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\""
    "ZW_TEST_BINARY_DIR=\"${PROJECT_BINARY_DIR}\""
    "ZW_TEST_FAKES_BIN=\"${PROJECT_SOURCE_DIR}/tests/fakes/bin\"")
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} zw_support GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  set(ZW_LAST_TARGET test_${name} PARENT_SCOPE)
endfunction()

# With ZW_BENCH a benchmark is a program to run (`make bench`). The test build compiles its
# sources without linking them, so a benchmark cannot fall behind the code it measures unseen,
# while the sanitised links, several GB each, stay with the tests.
function(zw_bench)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SOURCES" ${ARGN})
  if(ZW_BENCH)
    add_executable(bench_${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(bench_${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  else()
    add_library(bench_${ARG_NAME} OBJECT ${ARG_SOURCES})
    target_link_libraries(bench_${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  endif()
  target_include_directories(bench_${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
endfunction()

# A program a benchmark starts (zw_bench_program(NAME <target> DEPS ... SOURCES ...)): built with
# ZW_BENCH, only compiled in the test build like the benchmarks themselves.
function(zw_bench_program)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SOURCES" ${ARGN})
  if(ZW_BENCH)
    add_executable(${ARG_NAME} ${ARG_SOURCES})
  else()
    add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
endfunction()

# A fuzz target defines LLVMFuzzerTestOneInput. With ZW_FUZZ (a clang build) it links libFuzzer;
# otherwise it links a replay driver and CTest runs it over fuzz/corpus/<name>/, so the
# target and its checks stay built and exercised in every test run.
function(zw_fuzz)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SOURCES" ${ARGN})
  add_executable(fuzz_${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(fuzz_${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_DEPS})
  if(ZW_FUZZ)
    target_compile_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(fuzz_${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp")
    if(ZW_TESTS)
      add_test(NAME fuzz_replay_${ARG_NAME}
        COMMAND fuzz_${ARG_NAME} "${PROJECT_SOURCE_DIR}/fuzz/corpus/${ARG_NAME}")
    endif()
  endif()
endfunction()
