# The libraries of the miner, one per layer, each linking only what it may use.
# Included by the top-level project and by the fuzz project (fuzz/), which builds
# the same libraries with sanitizers; the OpenCL layers exist only where OpenCL
# was found.
#
#   blake3             the BLAKE3 C library (cmake/blake3.cmake)
#   blake3_raw         its raw compression interface (blake3_raw/), host and proof
#   lumivex_proof      everything under proof/ (globbed), internal to the proof library
#   lumivex_proof_api  the proof library as the host sees it: proof/ffi/lx_proof.h
#   snark_field        the shared Goldilocks field: the headers of proof/snark/field
#   lumivex_net        host: utilities, run settings, targets, JSON framing, the pool
#                      transport, the pearl stratum client and job control
#   lumivex_core       host: fee, backend selection, pearl work primitives (seeds,
#                      noise, digests, configurations, self-tests), share witnesses
#   lumivex_opencl     host/opencl: the OpenCL mining backend
#   lumivex_quantus    host/quantus: quantus mining
#   lumivex_app        host: dispatch, pearl driver, share queue, session loops, CLI
#
# Layers import one way: net <- core <- opencl <- quantus <- app. Every host
# layer sees the host tree (as "host/...") and, of proof/, only what
# lumivex_proof_api and snark_field publish. cmake/layer_checks.cmake links each
# layer with nothing but what it may use, so a call into a higher layer fails
# the build.

get_filename_component(LX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/published_headers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/blake3.cmake)

# Files whose name holds "avx2" ("avx512") are the only ones compiled for AVX2
# (AVX-512F and DQ); the rest of the program must run on any x86-64 and chooses those paths
# at run time.
function(lx_mark_simd sources)
  foreach(src IN LISTS ${sources})
    if(src MATCHES "avx2[^/]*\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    elseif(src MATCHES "avx512[^/]*\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-mavx512f;-mavx512dq")
    endif()
  endforeach()
endfunction()

# ---- BLAKE3 raw compressions ----
add_library(blake3_raw INTERFACE)
lx_publish(blake3_raw INTERFACE blake3_raw blake3_raw)
target_link_libraries(blake3_raw INTERFACE blake3)

# ---- The proof library ----
# nettle (nettle-dev) supplies the Keccak-f[1600] permutation behind the lookup-table hash.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
# Its own sources see the whole tree; its users see only what it publishes.
file(GLOB_RECURSE LX_PROOF_SOURCES CONFIGURE_DEPENDS ${LX_ROOT}/proof/*.cpp)
lx_mark_simd(LX_PROOF_SOURCES)
add_library(lumivex_proof STATIC ${LX_PROOF_SOURCES})
target_include_directories(lumivex_proof PRIVATE ${LX_ROOT})
target_link_libraries(lumivex_proof PUBLIC blake3_raw TBB::tbb Boost::headers Threads::Threads PkgConfig::NETTLE)
# The seed salts are shared with the pool's verifier; the proof library binds roots with them.
target_compile_definitions(lumivex_proof PRIVATE LX_SEED_SALT_A_HEX="${LX_SEED_SALT_A_HEX}"
                                                 LX_SEED_SALT_B_HEX="${LX_SEED_SALT_B_HEX}")

add_library(lumivex_proof_api INTERFACE)
lx_publish(lumivex_proof_api INTERFACE proof/ffi/lx_proof.h proof/ffi/lx_proof.h)
target_link_libraries(lumivex_proof_api INTERFACE lumivex_proof)

# Every header under proof/snark/field (the sources are part of lumivex_proof).
add_library(snark_field INTERFACE)
lx_publish(snark_field INTERFACE proof/snark/field proof/snark/field)
target_link_libraries(snark_field INTERFACE lumivex_proof)

# ---- The host layers ----
# A layer's sources: host/<dir>/*.cpp, or for the top directory the named files.
function(lx_host_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;LINK" ${ARGN})
  lx_mark_simd(L_SOURCES)
  add_library(${name} STATIC ${L_SOURCES})
  lx_publish(${name} PUBLIC host host)
  target_compile_definitions(${name} PUBLIC ${LX_SETTINGS_DEFINITIONS})
  target_link_libraries(${name} PUBLIC ${L_LINK})
endfunction()

set(LX_NET_FILES lx_job_ctrl lx_json_frame lx_pool lx_state lx_stratum lx_target lx_util)
set(LX_APP_FILES lx_algo lx_build_info lx_cli lx_cli_modes lx_cli_run lx_loop lx_mine
                 lx_share_queue lx_worker)
set(LX_NET_SOURCES "")
set(LX_APP_SOURCES "")
file(GLOB LX_CORE_SOURCES CONFIGURE_DEPENDS ${LX_ROOT}/host/*.cpp)
list(REMOVE_ITEM LX_CORE_SOURCES ${LX_ROOT}/host/main.cpp)
foreach(file IN LISTS LX_NET_FILES)
  list(APPEND LX_NET_SOURCES ${LX_ROOT}/host/${file}.cpp)
endforeach()
foreach(file IN LISTS LX_APP_FILES)
  list(APPEND LX_APP_SOURCES ${LX_ROOT}/host/${file}.cpp)
endforeach()
list(REMOVE_ITEM LX_CORE_SOURCES ${LX_NET_SOURCES} ${LX_APP_SOURCES})

lx_host_layer(lumivex_net SOURCES ${LX_NET_SOURCES} LINK Threads::Threads)

if(TARGET OpenMP::OpenMP_CXX)
  lx_host_layer(lumivex_core SOURCES ${LX_CORE_SOURCES}
                LINK lumivex_net blake3_raw OpenMP::OpenMP_CXX)
  include(${CMAKE_CURRENT_LIST_DIR}/seed_vectors.cmake)
endif()

if(TARGET OpenCL::OpenCL AND TARGET lumivex_core)
  file(GLOB LX_OPENCL_SOURCES CONFIGURE_DEPENDS ${LX_ROOT}/host/opencl/*.cpp)
  lx_host_layer(lumivex_opencl SOURCES ${LX_OPENCL_SOURCES}
                LINK lumivex_core lumivex_proof_api OpenCL::OpenCL OpenMP::OpenMP_CXX)
  target_compile_definitions(lumivex_opencl PUBLIC CL_TARGET_OPENCL_VERSION=300)

  file(GLOB LX_QUANTUS_SOURCES CONFIGURE_DEPENDS ${LX_ROOT}/host/quantus/*.cpp)
  lx_host_layer(lumivex_quantus SOURCES ${LX_QUANTUS_SOURCES}
                LINK lumivex_opencl snark_field OpenMP::OpenMP_CXX)

  lx_host_layer(lumivex_app SOURCES ${LX_APP_SOURCES}
                LINK lumivex_quantus lumivex_proof_api)
endif()

# Tests, benchmarks and fuzzers may include anything of the tree.
add_library(lx_source_tree INTERFACE)
target_include_directories(lx_source_tree INTERFACE ${LX_ROOT})
