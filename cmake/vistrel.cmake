# Shared build settings and the helpers every folder uses. Sources are found by
# globbing, so adding a file to a folder needs no CMake edit.

add_library(vistrel_build_flags INTERFACE)
target_compile_options(vistrel_build_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(vistrel_build_flags INTERFACE ${PROJECT_SOURCE_DIR})

if(VISTREL_FUZZ)
  # Every finding halts the run, undefined behaviour too (a null pointer
  # offset in a prefetch address among it), so the fuzzer keeps the input.
  target_compile_options(vistrel_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vistrel_build_flags INTERFACE -fsanitize=address,undefined)
elseif(VISTREL_SANITIZE)
  target_compile_options(vistrel_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vistrel_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# Environment of every test: no display needed, sanitizer findings are failures.
# The leak checker's own record of dynamic thread-local blocks goes wrong once
# the printer's image path has loaded its libraries, and its scan then
# crashes at exit: it keeps to the threads' static storage instead.
set(VISTREL_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

function(vistrel_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# vistrel_library(name DEPS ...): a static library of the current folder's sources.
function(vistrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  vistrel_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  list(APPEND srcs ${ARG_EXTRA_SOURCES})
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC vistrel_build_flags ${ARG_DEPS})
endfunction()

# vistrel_tests(name DIR dir DEPS ...): one GoogleTest program for a tests folder.
function(vistrel_tests name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE vistrel_build_flags vistrel_test_support
    ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VISTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VISTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT 600)
  # A list given through PROPERTIES reaches the discovered tests cut at its
  # first ';', so the environment is set by a script run after discovery.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${env_script} "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT [==[${VISTREL_TEST_ENV}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()
