# The salted seed pair that the alignment self-test expects follows the build's
# salts: it is computed here with the b3sum command (an implementation apart from
# the miner's), so a release build with the pool's salts passes its own self-test.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${LX_ROOT}/scripts/salted_seed_vectors.py
          ${LX_SEED_SALT_A_HEX} ${LX_SEED_SALT_B_HEX}
  OUTPUT_VARIABLE LX_SALTED_SEED_PAIR
  RESULT_VARIABLE LX_SALTED_SEED_RC
  ERROR_VARIABLE LX_SALTED_SEED_ERR)
if(NOT LX_SALTED_SEED_RC EQUAL 0)
  message(FATAL_ERROR "cannot compute the salted self-test seeds (needs b3sum; "
                      "bash scripts/bootstrap.sh installs it): ${LX_SALTED_SEED_ERR}")
endif()
list(GET LX_SALTED_SEED_PAIR 0 LX_SALTED_SEED_B_HEX)
list(GET LX_SALTED_SEED_PAIR 1 LX_SALTED_SEED_A_HEX)
set_property(SOURCE ${LX_ROOT}/host/lx_pearl_selftest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             LX_SALTED_SEED_B_HEX="${LX_SALTED_SEED_B_HEX}" LX_SALTED_SEED_A_HEX="${LX_SALTED_SEED_A_HEX}")
