// The recursion of the tests' version, compiled once for every test and benchmark.
#include "tests/support/test_recursion_version.h"

template struct zk_pow::circuit::pearl_circuit::RecursionCircuit<lx_test::TestRecursionVersion>;
