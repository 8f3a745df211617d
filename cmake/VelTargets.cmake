# Nearly every source includes much of the standard library (and every test GoogleTest): with these
# headers parsed once for each group of targets built alike, instead of once a source, a cold build
# compiles in little more than half the time.
set(VEL_PRECOMPILED_STD_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view> <unordered_map> <utility>
    <vector>)
function(vel_precompile_headers target group)
  if(NOT VEL_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(first GLOBAL PROPERTY VEL_PRECOMPILED_FIRST_${group})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
    return()
  endif()
  set(headers ${VEL_PRECOMPILED_STD_HEADERS})
  if(group STREQUAL "tests")
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY VEL_PRECOMPILED_FIRST_${group} ${target})
endfunction()

# A writer of generated sources, <program> in a build tree: built here from SOURCES and linked with LINK,
# or taken built from the tree VEL_GENERATORS_FROM names.
function(vel_add_generator target program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINK")
  if(VEL_GENERATORS_FROM)
    add_executable(${target} IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${VEL_GENERATORS_FROM}/${program})
    return()
  endif()
  add_executable(${target} ${arg_SOURCES})
  get_filename_component(name ${program} NAME)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
  if(arg_LINK)
    target_link_libraries(${target} PRIVATE ${arg_LINK})
  endif()
endfunction()

function(vel_unity_build target)
  if(VEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# Every folder under engine/ and host/ is one library named <root>_<folder> (its objects only, where
# the engine is one shared library):
# a new source file joins its folder's library without touching any CMake file.
# Sources that hold a program's main() are named *_main.cpp and stay out of the libraries.
function(vel_add_folder_libraries root out_var)
  set(libraries)
  file(GLOB folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${root}/*)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${folder})
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c ${folder}/*.S)
    list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    get_filename_component(name ${folder} NAME)
    set(target ${root}_${name})
    if(VEL_SHARED_ENGINE)
      add_library(${target} OBJECT ${sources})
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_link_libraries(${target} PUBLIC vel_external)
    vel_precompile_headers(${target} engine)
    vel_unity_build(${target})
    list(APPEND libraries ${target})
  endforeach()
  set(${out_var} ${libraries} PARENT_SCOPE)
endfunction()

# Under the sanitizers, the tests' own code is compiled without their checks: the checks are there for the
# engine and the game the tests call (which keep them), and checked test code takes twice as long to compile.
# Test code asks VEL_SANITIZED_TREE, not the compiler's own mark, whether its program runs under them.
function(vel_test_code target)
  if(VEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_compile_definitions(${target} PRIVATE VEL_SANITIZED_TREE=1)
  endif()
endfunction()

# One GoogleTest executable per test folder, its tests run in shards.
function(vel_add_test_folder folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${folder})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${sources} $<TARGET_OBJECTS:vel_test_main>)
  target_link_libraries(${name} PRIVATE vel_test_support vel_engine ${ARGN} GTest::gtest_main GTest::gmock)
  # A program that exports its symbols is given a define of its own name, which would make the first test
  # program's precompiled headers useless to the others; no test reads it.
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  # A test's own code runs once a test and the engine it calls is optimised: unoptimised, the test
  # programs compile in less than half the time. Every test program alike, so they share one precompiled
  # header.
  target_compile_options(${name} PRIVATE -O0)
  vel_test_code(${name})
  vel_precompile_headers(${name} tests)
  vel_unity_build(${name})
  # Tests build fixture packages with the packer (and playback files with the playback writer). Those
  # under tests/game/ run the compiled game with its embedded package; the others the compiled game's
  # descriptor that holds no package.
  set(descriptor vel_game_test_descriptor)
  if(rel MATCHES "^game/")
    set(descriptor vel_game)
  endif()
  foreach(extra packer playback ${descriptor})
    if(TARGET ${extra})
      target_link_libraries(${name} PRIVATE ${extra})
    endif()
  endforeach()
  if(descriptor STREQUAL "vel_game")
    add_dependencies(${name} vel_game_package)
  endif()
  # The game's test variant, for the tests that play the game in its test rooms.
  if(TARGET vel_game_test_variant)
    add_dependencies(${name} vel_game_test_variant)
    target_compile_definitions(${name} PRIVATE VEL_GAME_TEST_VARIANT="${VEL_GAME_TEST_VARIANT}")
  endif()
  # A folder's tests may carry labels: VEL_TEST_LABELS_<name> (set in tests/CMakeLists.txt).
  set(properties)
  if(VEL_TEST_LABELS_${name})
    set(properties LABELS "${VEL_TEST_LABELS_${name}}")
  endif()
  # A folder's tests may share something outside their own folders: VEL_TEST_LOCK_<name> names it, and
  # ctest runs no two tests holding it at once.
  if(VEL_TEST_LOCK_${name})
    list(APPEND properties RESOURCE_LOCK "${VEL_TEST_LOCK_${name}}")
  endif()
  # A folder of long tests may start them first: VEL_TEST_COST_<name> is the cost ctest orders by before it
  # has timed them, so on a fresh tree they do not run last, alone, while the other cores idle.
  if(VEL_TEST_COST_${name})
    list(APPEND properties COST "${VEL_TEST_COST_${name}}")
  endif()
  vel_add_test_shards(${name} "${folder}" "${properties}")
  # Where tests find their data and the built programs.
  target_compile_definitions(${name} PRIVATE
    VEL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data" VEL_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# A program's tests run together in a few processes (gtest shards) rather than one process a test: a game
# test's start-up (texture pages, the game's own start) and the sanitizers' are paid a few times instead
# of thousands, and a test that leans on what an earlier one left behind fails. Shards are sized from the
# number of tests the folder's sources declare, 20 a shard unless the folder names its own size
# (VEL_TEST_SHARD_SIZE_<name>: smaller where single tests run long, so no shard is left running alone at
# the end while the other cores idle). A folder may keep tests out (VEL_TEST_LEFT_OUT_<name>, a
# gtest filter): they run as tests of their own, added where they are named.
# What every test process runs with: no sound device, and no shader cache, so that every program is
# compiled afresh as on a machine's first run and no pixel a test compares depends on what an earlier
# process left in Mesa's cache.
set(VEL_TEST_ENVIRONMENT_MODIFICATION "VEL_AUDIO=set:none;MESA_SHADER_CACHE_DISABLE=set:true")

function(vel_add_test_shards name folder properties)
  file(GLOB_RECURSE sources ${folder}/*.cpp)
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} declared REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH declared n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  set(size 20)
  if(VEL_TEST_SHARD_SIZE_${name})
    set(size ${VEL_TEST_SHARD_SIZE_${name}})
  endif()
  math(EXPR shards "(${count} + ${size} - 1) / ${size}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(filter)
  if(VEL_TEST_LEFT_OUT_${name})
    set(filter "--gtest_filter=-${VEL_TEST_LEFT_OUT_${name}}")
  endif()
  # Under the sanitizers, memory freed by the tests (and the programs they start) stays with the process
  # instead of going back to the system every few seconds, only to be faulted in again by the next
  # allocations: the game tests take about an eighth less processor time, for up to a fifth more peak
  # memory; the checks are the same.
  set(sanitizer_settings)
  if(VEL_SANITIZE)
    set(sanitizer_settings ";ASAN_OPTIONS=string_append::allocator_release_to_os_interval_ms=-1")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name}.shard${index})
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1 ${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES ${properties}
      ENVIRONMENT "VEL_TEST=1;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      ENVIRONMENT_MODIFICATION "${VEL_TEST_ENVIRONMENT_MODIFICATION}${sanitizer_settings}" TIMEOUT 1500)
  endforeach()
endfunction()
