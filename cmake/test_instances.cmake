# Explicit instantiations of library templates for the AIRs of the tests
# (tests/**/*_instances.cpp): compiled once into one library that every test and
# benchmark links, instead of once per test executable.
file(GLOB_RECURSE LX_TEST_INSTANCE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_instances.cpp)
add_library(lumivex_test_instances STATIC ${LX_TEST_INSTANCE_SOURCES})
target_link_libraries(lumivex_test_instances PUBLIC lumivex_host)
