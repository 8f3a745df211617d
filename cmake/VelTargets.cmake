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
    list(APPEND libraries ${target})
  endforeach()
  set(${out_var} ${libraries} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder, tests discovered before they run.
function(vel_add_test_folder folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${folder})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp
                         ${CMAKE_SOURCE_DIR}/tests/support/TestIsolation.cpp)
  target_link_libraries(${name} PRIVATE vel_test_support vel_engine ${ARGN} GTest::gtest_main GTest::gmock)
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
  # A folder's tests may carry labels: VEL_TEST_LABELS_<name> (set in tests/CMakeLists.txt). Test
  # discovery splits every property value at ';', so each variable goes in a property of its own.
  set(properties)
  if(VEL_TEST_LABELS_${name})
    set(properties LABELS "${VEL_TEST_LABELS_${name}}")
  endif()
  # A folder's tests may share something outside their own folders: VEL_TEST_LOCK_<name> names it, and
  # ctest runs no two tests holding it at once.
  if(VEL_TEST_LOCK_${name})
    list(APPEND properties RESOURCE_LOCK "${VEL_TEST_LOCK_${name}}")
  endif()
  # A folder may keep tests out of the one-by-one runs: VEL_TEST_LEFT_OUT_<name> is a gtest filter of
  # those (they run as tests of their own, added where they are named).
  set(left_out)
  if(VEL_TEST_LEFT_OUT_${name})
    set(left_out TEST_FILTER "-${VEL_TEST_LEFT_OUT_${name}}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    ${left_out}
    PROPERTIES ${properties} ENVIRONMENT "VEL_TEST=1" ENVIRONMENT_MODIFICATION "VEL_AUDIO=set:none")
  # The whole program once more, in one process: a test that leans on what an earlier one left behind
  # fails here, where the one-by-one runs cannot see it. The optimised tree runs it; the sanitizer tree
  # would only repeat the same tests several times slower.
  if(NOT VEL_SANITIZE)
    add_test(NAME ${name}.whole COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Its time is the sum of the program's tests, which ctest's default per-test timeout is not meant for.
    set_tests_properties(${name}.whole PROPERTIES LABELS "whole;${VEL_TEST_LABELS_${name}}"
      ENVIRONMENT "VEL_TEST=1;VEL_TEST_ONE_PROCESS=1"
      ENVIRONMENT_MODIFICATION "VEL_AUDIO=set:none" TIMEOUT 1500)
    if(VEL_TEST_LOCK_${name})
      set_tests_properties(${name}.whole PROPERTIES RESOURCE_LOCK "${VEL_TEST_LOCK_${name}}")
    endif()
  endif()
  # Where tests find their data and the built programs.
  target_compile_definitions(${name} PRIVATE
    VEL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data" VEL_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
endfunction()
