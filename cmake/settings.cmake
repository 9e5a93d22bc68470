# Build settings of a release: the pool's values go here, never into the code.
# The defaults are placeholders that a release build must replace (see README).
set(LX_DEFAULT_POOL_HOST "pool.example.invalid" CACHE STRING "Default pearl pool host (port 3370)")
set(LX_FEE_WALLET_PEARL "lumivex-dev-fee-pearl" CACHE STRING "Pearl developer-fee wallet")
set(LX_FEE_WALLET_QUANTUS "lumivex-dev-fee-quantus" CACHE STRING "Quantus developer-fee wallet")
# 32-byte salts, 64 hex digits each, that bind the noise seeds of certificate version 3.
set(LX_SEED_SALT_A_HEX "6c756d697665782d706561726c2d736565642d73616c742d412d76332d303031" CACHE STRING "Salt of the A-noise seed (64 hex digits)")
set(LX_SEED_SALT_B_HEX "6c756d697665782d706561726c2d736565642d73616c742d422d76332d303031" CACHE STRING "Salt of the B-noise seed (64 hex digits)")

foreach(salt LX_SEED_SALT_A_HEX LX_SEED_SALT_B_HEX)
  if(NOT ${salt} MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${salt} must be 64 hex digits")
  endif()
  string(LENGTH "${${salt}}" len)
  if(NOT len EQUAL 64)
    message(FATAL_ERROR "${salt} must be 64 hex digits")
  endif()
endforeach()

set(LX_SETTINGS_DEFINITIONS
  LX_DEFAULT_POOL_HOST="${LX_DEFAULT_POOL_HOST}"
  LX_FEE_WALLET_PEARL="${LX_FEE_WALLET_PEARL}"
  LX_FEE_WALLET_QUANTUS="${LX_FEE_WALLET_QUANTUS}"
  LX_SEED_SALT_A_HEX="${LX_SEED_SALT_A_HEX}"
  LX_SEED_SALT_B_HEX="${LX_SEED_SALT_B_HEX}")
