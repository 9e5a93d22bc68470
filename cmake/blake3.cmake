# BLAKE3: the reference C library as Debian ships its sources (librust-blake3-dev),
# built as a static library with the x86-64 unix assembly back ends and the
# run-time dispatcher, so hashing runs at SIMD speed on any x86-64.
file(GLOB LX_BLAKE3_CANDIDATES /usr/share/cargo/registry/blake3-*/c/blake3.h)
if(NOT LX_BLAKE3_CANDIDATES)
  message(FATAL_ERROR "BLAKE3 C sources not found: install librust-blake3-dev")
endif()
list(SORT LX_BLAKE3_CANDIDATES)
list(GET LX_BLAKE3_CANDIDATES -1 LX_BLAKE3_HEADER)
get_filename_component(LX_BLAKE3_DIR ${LX_BLAKE3_HEADER} DIRECTORY)
set(LX_BLAKE3_DIR ${LX_BLAKE3_DIR} CACHE PATH "BLAKE3 C source folder")

add_library(blake3 STATIC
  ${LX_BLAKE3_DIR}/blake3.c
  ${LX_BLAKE3_DIR}/blake3_dispatch.c
  ${LX_BLAKE3_DIR}/blake3_portable.c
  ${LX_BLAKE3_DIR}/blake3_sse2_x86-64_unix.S
  ${LX_BLAKE3_DIR}/blake3_sse41_x86-64_unix.S
  ${LX_BLAKE3_DIR}/blake3_avx2_x86-64_unix.S
  ${LX_BLAKE3_DIR}/blake3_avx512_x86-64_unix.S)
# The library's own warnings are not ours to fix.
target_compile_options(blake3 PRIVATE -w)
set_target_properties(blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON)
# blake3_impl.h (the raw compression functions) is included as a system header.
target_include_directories(blake3 SYSTEM PUBLIC ${LX_BLAKE3_DIR})
