// Loading digits into packed spectra, the pointwise product, and the way back
// to carried digits.
//
// Packing: for a real sequence a of 2M values, z[t] = a[2t] + i*a[2t+1] and
// Z is its M-point spectrum. With ae, ao the even and odd halves of a,
//   Ae[k] = (Z[k] + conj Z[M-k]) / 2,   Ao[k] = -i (Z[k] - conj Z[M-k]) / 2,
// because the spectra of the real halves are conjugate-symmetric. Writing
// a(x) = ae(x^2) + x*ao(x^2) and the same for b, the product c = a*b modulo
// x^2M - 1 has, at u = e^(2*pi*i*k/M),
//   Ce = Ae*Be + u*Ao*Bo,   Co = Ae*Bo + Ao*Be,
// and its packed spectrum is Ce + i*Co. Position k pairs with M-k only, so
// the product is formed pair by pair in place.
#include "fft/engine/fft_convolution.h"

#include <algorithm>

#include "fft/engine/fft_lanes.h"

namespace {

// The doubled even and odd spectra at k from the packed values at k and M-k.
template <typename T>
struct HalfSpectra {
  ComplexOf<T> even;
  ComplexOf<T> odd;
};
template <typename T>
HalfSpectra<T> Unpack(ComplexOf<T> atK, ComplexOf<T> atMirror) {
  return {atK + Conjugate(atMirror), TimesMinusI(atK - Conjugate(atMirror))};
}

// The product spectrum at frequencies k and M-k, from the packed spectra of
// a and b there; u = e^(2*pi*i*k/M).
template <typename T>
struct ProductPair {
  ComplexOf<T> atK;
  ComplexOf<T> atMirror;
};
template <typename T>
ProductPair<T> CombinePair(ComplexOf<T> aK, ComplexOf<T> aMirror,
                           ComplexOf<T> bK, ComplexOf<T> bMirror,
                           ComplexOf<T> u) {
  const HalfSpectra<T> x = Unpack(aK, aMirror);
  const HalfSpectra<T> y = Unpack(bK, bMirror);
  const ComplexOf<T> even = x.even * y.even + u * (x.odd * y.odd);
  const ComplexOf<T> odd = x.even * y.odd + x.odd * y.even;
  return {even + TimesI(odd), Conjugate(even) + TimesI(Conjugate(odd))};
}

// The product at positions p and mirror, in place in a. Everything is read
// before a is written, so b may be a, and p may equal mirror (then u is real
// and both results coincide).
void CombineAt(SplitSignal a, SplitSignal b, std::int32_t p,
               std::int32_t mirror, Complex u) {
  const ProductPair<double> c =
      CombinePair(At(a, p), At(a, mirror), At(b, p), At(b, mirror), u);
  Set(a, mirror, c.atMirror);
  Set(a, p, c.atK);
}

// The same for the pairs (p, mirror) with root u and (p+1, mirror-1) with
// root -u, as lanes.
void CombineLanesAt(SplitSignal a, SplitSignal b, std::int32_t p,
                    std::int32_t mirror, Complex u) {
  const ComplexLanes uLanes = {{{u.re, -u.re}}, {{u.im, -u.im}}};
  const ProductPair<Lanes> c =
      CombinePair(LanesAt(a, p), LanesDownFrom(a, mirror - 1), LanesAt(b, p),
                  LanesDownFrom(b, mirror - 1), uLanes);
  SetLanes(a, p, c.atK);
  SetLanesDownFrom(a, mirror - 1, c.atMirror);
}

// Digits are decimal: each position keeps its value modulo this and carries
// the rest to the next more significant position.
constexpr std::int64_t kDigitBase = 10;

// floor(v) for finite |v| < 2^62, exact, without a library call.
std::int64_t FloorToInt64(double v) {
  const auto truncated = static_cast<std::int64_t>(v);
  return truncated - (static_cast<double>(truncated) > v ? 1 : 0);
}

// 1 / (transform points), with the factor the product spectrum carries:
// a power of two, so scaling is exact.
double ValueScale(std::int32_t points) {
  return 1.0 / (kProductSpectrumScale * points);
}

double PackedValue(SplitSignal x, std::int32_t position) {
  return (position & 1) != 0 ? x.im[position / 2] : x.re[position / 2];
}

}  // namespace

SplitSignal SpectrumSignal(FftComplex* buffer, std::int32_t points) {
  // The buffer is raw scratch storage from the local allocator; it is used
  // here as two runs of doubles.
  double* base = reinterpret_cast<double*>(buffer);
  return {base, base + points};
}

void LoadFftInput(const Digit* digits, std::int32_t len, const FftPlan& plan,
                  SplitSignal dest) {
  const std::int32_t pairs = len / 2;
  for (std::int32_t t = 0; t < pairs; ++t) {
    dest.re[t] = digits[2 * t];
    dest.im[t] = digits[2 * t + 1];
  }
  std::int32_t filled = pairs;
  if (len % 2 != 0) {
    dest.re[filled] = digits[len - 1];
    dest.im[filled] = 0.0;
    ++filled;
  }
  std::fill(dest.re + filled, dest.re + plan.points, 0.0);
  std::fill(dest.im + filled, dest.im + plan.points, 0.0);
  FftTransform(dest, plan, FftDirection::kForward);
}

// The forward transform leaves frequency k at position rev(k) (bit reversal
// over log2 M bits). Frequencies 0, M/2 and M/4, 3M/4 sit at positions 0, 1
// and 2, 3. Every other position p lies in an octave [s, 2s), s a power of
// two, and its partner M-k lies in the same octave mirrored, at 3s-1-p. For
// p = s + r (r < s/2) the frequency is k = (1 + 2*rev_s(r)) * M/(2s), with
// rev_s reversing r over log2 s bits; for even r, rev_s(r+1) = rev_s(r) + s/2,
// so p+1 has the root of p turned by a half circle: -u.
void PointwiseMultiply(SplitSignal a, SplitSignal b, const FftPlan& plan) {
  const std::int32_t points = plan.points;
  CombineAt(a, b, 0, 0, {1.0, 0.0});
  if (points < 2) return;
  CombineAt(a, b, 1, 1, {-1.0, 0.0});
  if (points < 4) return;
  CombineAt(a, b, 2, 3, {0.0, 1.0});
  for (std::int32_t s = 4; s < points; s *= 2) {
    // rev_s(r) for even r is r/2 reversed over log2(s/2) bits; it advances
    // like a counter whose carries run from the top bit down.
    std::int32_t reversed = 0;
    for (std::int32_t r = 0; r < s / 2; r += kLaneCount) {
      const FftComplex u =
          PlanRoot(plan, (1 + 2 * reversed) * (points / (2 * s)));
      CombineLanesAt(a, b, s + r, 2 * s - 1 - r, {u.re, u.im});
      std::int32_t bit = s / 4;
      while ((reversed & bit) != 0) {
        reversed ^= bit;
        bit /= 2;
      }
      reversed |= bit;
    }
  }
}

void FftToDigits(SplitSignal product, const FftPlan& plan, Digit* out,
                 std::int32_t count) {
  FftTransform(product, plan, FftDirection::kInverse);
  const double scale = ValueScale(plan.points);
  std::int64_t carry = 0;
  for (std::int32_t i = count - 1; i >= 0; --i) {
    const double x = PackedValue(product, i) * scale;
    const std::int64_t v = FloorToInt64(x + 0.5) + carry;
    // Truncating toward zero keeps negative values' digits negative.
    carry = v / kDigitBase;
    out[i] = static_cast<Digit>(v - kDigitBase * carry);
  }
}

double ConvolutionValueAt(std::int32_t n, std::int32_t position) {
  const std::int32_t points = n / 2;
  return PackedValue(SpectrumSignal(FftSpectrumA, points), position) *
         ValueScale(points);
}
