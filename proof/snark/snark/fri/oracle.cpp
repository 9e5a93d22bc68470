#include "proof/snark/snark/fri/oracle.h"

namespace snark::fri::oracle {

template struct PolynomialBatch<plonk::PoseidonGoldilocksConfig>;
template struct PolynomialBatch<plonk::Blake3GoldilocksConfig>;

}  // namespace snark::fri::oracle
