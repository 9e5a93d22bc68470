// Build settings of a release, fixed at configure time (cmake/settings.cmake).
#pragma once

const char* lx_build_default_pool_host();
