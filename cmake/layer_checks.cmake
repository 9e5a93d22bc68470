# One small executable per host layer that links every object of the layer with
# only the libraries the layer declares (cmake/libraries.cmake). A call from a
# layer into one above it, or into a part of the proof library it does not link,
# leaves a symbol undefined here and fails the build; the real binary links all
# layers and would not notice.
set(LX_LAYER_CHECK_MAIN ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
file(WRITE ${LX_LAYER_CHECK_MAIN} "int main() { return 0; }\n")

foreach(layer IN ITEMS lumivex_net lumivex_core lumivex_opencl lumivex_quantus lumivex_app)
  add_executable(${layer}_link_check ${LX_LAYER_CHECK_MAIN})
  target_link_libraries(${layer}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
endforeach()
