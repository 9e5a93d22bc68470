/*
 * Inverts extension elements and formats them as text; inverse is try_inverse with a fatal stop
 * for zero.
 */
#include "proof/snark/field/extension/quadratic.h"

#include "proof/platform/fatal.h"

namespace snark_field::extension::quadratic {

// Through the conjugate and the norm: one base inversion.
bool QuadraticExtension::try_inverse(QuadraticExtension& out) const {
  if (is_zero()) return false;
  const QuadraticExtension f = frobenius();
  using detail::u128;
  const u128 a0f0 = static_cast<u128>(coeffs[0].value) * f.coeffs[0].value;
  const u128 a1f1 = static_cast<u128>(coeffs[1].value) * f.coeffs[1].value;
  // f is (a0, -a1), so this is a0^2 - 7·a1^2. It is zero only for the zero element, because 7 is
  // not a square in the base field.
  const GoldilocksField norm{detail::reduce160(detail::add_wide(detail::times_seven(a1f1), a0f0))};
  // An element times its conjugate is the norm, hence the conjugate over the norm is the inverse.
  out = f.scalar_mul(norm.inverse());
  return true;
}

QuadraticExtension QuadraticExtension::inverse() const {
  QuadraticExtension out;
  if (!try_inverse(out)) platform::fatal("Tried to invert zero");
  return out;
}

std::string to_string(QuadraticExtension x) {
  return goldilocks_field::to_string(x.coeffs[0]) + " + " + goldilocks_field::to_string(x.coeffs[1]) + "*a";
}

std::ostream& operator<<(std::ostream& out, QuadraticExtension x) { return out << to_string(x); }

}  // namespace snark_field::extension::quadratic
