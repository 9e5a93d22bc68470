# One GoogleTest executable per tests/**/*_test.cpp. A test file may carry a line
#   // ctest-labels: slow threaded device binary bigmem
# slow:     skipped by the quick loop (ctest -LE slow), always run by .ci/run;
# threaded: also run in the ThreadSanitizer build of .ci/run;
# device:   uses the OpenCL device in the test process;
# binary:   runs the built miner on the OpenCL device (label it slow too; a
#           file that forgets it is counted as slow anyway);
# bigmem:   needs several GiB of memory.
# A PoCL device spreads every kernel over all cores, so device tests hold more
# than one of ctest's job slots and at most a few of them run side by side; the
# tests that need several GiB never run at the same time.
# LX_TEST_LABELS (a list) builds and registers only the test files that carry one
# of those labels (the ThreadSanitizer build takes "threaded").
find_package(GTest REQUIRED)
include(GoogleTest)

set(LX_TEST_LABELS "" CACHE STRING "Only the tests carrying one of these labels (empty: all)")
set(LX_DEVICE_TEST_PROCESSORS 2 CACHE STRING "ctest job slots a device test holds")
set(LX_BIGMEM_TEST_PROCESSORS 4 CACHE STRING "ctest job slots a test of several GiB holds")

# The labels of a test file ("quick" when it names none).
function(lx_test_labels file out)
  file(STRINGS ${file} label_lines REGEX "^// ctest-labels:")
  set(labels "")
  foreach(line IN LISTS label_lines)
    string(REGEX REPLACE "^// ctest-labels:[ ]*" "" line "${line}")
    string(REPLACE " " ";" line "${line}")
    list(APPEND labels ${line})
  endforeach()
  if("binary" IN_LIST labels AND NOT "slow" IN_LIST labels)
    list(APPEND labels slow)
  endif()
  if(NOT labels)
    set(labels quick)
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# True when LX_TEST_LABELS is empty or names one of the labels.
function(lx_test_selected labels out)
  set(selected FALSE)
  if(NOT LX_TEST_LABELS)
    set(selected TRUE)
  endif()
  foreach(label IN LISTS LX_TEST_LABELS)
    if(label IN_LIST labels)
      set(selected TRUE)
    endif()
  endforeach()
  set(${out} ${selected} PARENT_SCOPE)
endfunction()

# The ctest properties that keep device and memory-hungry tests apart.
function(lx_test_properties labels out)
  set(props "")
  set(processors 1)
  if("device" IN_LIST labels OR "binary" IN_LIST labels)
    set(processors ${LX_DEVICE_TEST_PROCESSORS})
  endif()
  if("bigmem" IN_LIST labels)
    set(processors ${LX_BIGMEM_TEST_PROCESSORS})
    list(APPEND props RESOURCE_LOCK lx_big_memory)
  endif()
  if(processors GREATER 1)
    list(APPEND props PROCESSORS ${processors})
  endif()
  set(${out} "${props}" PARENT_SCOPE)
endfunction()

function(lx_add_test file)
  lx_test_labels(${file} labels)
  lx_test_selected("${labels}" selected)
  if(NOT selected)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${file})
  string(REGEX REPLACE "\\.cpp$" "" name ${rel})
  string(REPLACE "/" "_" name ${name})
  add_executable(${name} ${file})
  target_link_libraries(${name} PRIVATE lumivex_host lumivex_test_instances GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LX_BINARY_PATH="$<TARGET_FILE:lumivex>"
    LX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LX_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} lumivex)
  lx_test_properties("${labels}" props)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ${props})
  # Discovery flattens a list passed through PROPERTIES, so the labels are set by
  # a file of our own that ctest reads after the discovered tests.
  set(label_file ${CMAKE_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file}
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

file(GLOB_RECURSE LX_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
foreach(file IN LISTS LX_TEST_SOURCES)
  lx_add_test(${file})
endforeach()

# Tests written in C (the proof library's flat header must stay C).
lx_test_selected("quick" c_tests_selected)
if(c_tests_selected)
  file(GLOB_RECURSE LX_C_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_ctest.c)
  foreach(file IN LISTS LX_C_TEST_SOURCES)
    get_filename_component(name ${file} NAME_WE)
    add_executable(${name} ${file})
    target_link_libraries(${name} PRIVATE lumivex_proof_api stdc++ m)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS quick)
  endforeach()
endif()

# The include rules of the proof library's layers (proof/layers.txt): every
# #include "proof/..." of proof/ against the table; a failure names the file and line.
lx_test_selected("quick" include_rules_selected)
if(include_rules_selected)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME include_rules
           COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_includes.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(include_rules PROPERTIES LABELS quick)
endif()
