# One GoogleTest executable per tests/**/*_test.cpp. A test file may carry a line
#   // ctest-labels: slow threaded
# slow: skipped by the quick loop (ctest -LE slow), always run by .ci/run;
# threaded: also run in the ThreadSanitizer build of .ci/run.
find_package(GTest REQUIRED)
include(GoogleTest)

function(lx_add_test file)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${file})
  string(REGEX REPLACE "\\.cpp$" "" name ${rel})
  string(REPLACE "/" "_" name ${name})
  add_executable(${name} ${file})
  target_link_libraries(${name} PRIVATE lumivex_host GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LX_BINARY_PATH="$<TARGET_FILE:lumivex>"
    LX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LX_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} lumivex)
  file(STRINGS ${file} label_lines REGEX "^// ctest-labels:")
  set(labels "")
  foreach(line IN LISTS label_lines)
    string(REGEX REPLACE "^// ctest-labels:[ ]*" "" line "${line}")
    string(REPLACE " " ";" line "${line}")
    list(APPEND labels ${line})
  endforeach()
  if(NOT labels)
    set(labels quick)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()

file(GLOB_RECURSE LX_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
foreach(file IN LISTS LX_TEST_SOURCES)
  lx_add_test(${file})
endforeach()

# Tests written in C (the proof library's flat header must stay C).
file(GLOB_RECURSE LX_C_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_ctest.c)
foreach(file IN LISTS LX_C_TEST_SOURCES)
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  target_link_libraries(${name} PRIVATE lumivex_proof stdc++ m)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS quick)
endforeach()
