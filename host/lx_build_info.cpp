// Build settings compiled into the host library (see cmake/settings.cmake).
#include "host/lx_build_info.h"

const char* lx_build_default_pool_host() { return LX_DEFAULT_POOL_HOST; }
