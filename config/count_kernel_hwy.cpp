// The SIMD counting kernel, compiled once for every instruction set that
// Highway targets and chosen at run time for the processor it runs on.
#if defined(TAV_HAVE_HWY)

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "config/count_kernel_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "config/count_masks.h"
#include "config/count_simd.h"

HWY_BEFORE_NAMESPACE();
namespace tav {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// At most 64 lanes of bytes, so that one block of 64 bytes is a whole number
// of vectors on every target.
using D = hn::CappedTag<std::uint8_t, 64>;

template <class M>
HWY_INLINE std::uint64_t MaskBits(D d, M m) {
  std::uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, m, bytes);
  std::uint64_t bits;
  std::memcpy(&bits, bytes, sizeof bits);
#if HWY_IS_BIG_ENDIAN
  bits = __builtin_bswap64(bits);
#endif
  const std::size_t n = hn::Lanes(d);
  return n >= 64 ? bits : bits & ((std::uint64_t{1} << n) - 1);
}

// One block of 64 bytes.
HWY_INLINE std::uint64_t CountBlock(D d, const std::uint8_t* p, unsigned n, LineCarry& carry) {
  const std::size_t lanes = hn::Lanes(d);
  const auto vCr = hn::Set(d, std::uint8_t{13});
  const auto vLf = hn::Set(d, std::uint8_t{10});
  const auto vSemi = hn::Set(d, std::uint8_t{';'});
  const auto vCtrlZ = hn::Set(d, std::uint8_t{26});
  std::uint64_t cr = 0, ctrlZ = 0;
  for (std::size_t j = 0; j < 64; j += lanes) {
    const auto v = hn::LoadU(d, p + j);
    cr |= MaskBits(d, hn::Eq(v, vCr)) << j;
    ctrlZ |= MaskBits(d, hn::Eq(v, vCtrlZ)) << j;
  }
  // Inside a line with no CR ahead nothing can start here: long lines cost
  // two compares a vector.
  if ((cr | ctrlZ) == 0 && carry.where == LineCarry::kInLine) return 0;
  std::uint64_t lf = 0, semi = 0;
  for (std::size_t j = 0; j < 64; j += lanes) {
    const auto v = hn::LoadU(d, p + j);
    lf |= MaskBits(d, hn::Eq(v, vLf)) << j;
    semi |= MaskBits(d, hn::Eq(v, vSemi)) << j;
  }
  return count_detail::CountMaskBlock(cr, lf, semi, ctrlZ, n, carry);
}

// Blocks of 64 bytes through their bit masks, the last one padded with zeros.
HWY_INLINE std::uint64_t CountByMasks(D d, const std::uint8_t* data, std::size_t size,
                                      LineCarry& carry) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 64 <= size && !carry.ended; i += 64) count += CountBlock(d, data + i, 64, carry);
  if (i < size && !carry.ended) {
    HWY_ALIGN std::uint8_t tail[64] = {};
    std::memcpy(tail, data + i, size - i);
    count += CountBlock(d, tail, static_cast<unsigned>(size - i), carry);
  }
  return count;
}

// Where position p of the text stands, from the two bytes before it.
HWY_INLINE LineCarry::Where WhereAt(const std::uint8_t* p) {
  if (p[-1] == 13) return LineCarry::kAfterCr;
  if (p[-1] == 10 && p[-2] == 13) return LineCarry::kLineStart;
  return LineCarry::kInLine;
}

constexpr std::size_t kNoCtrlZ = ~std::size_t{0};

// The bulk of a piece, whole vectors from `begin` (at least 2, so the two
// bytes before every position are in the piece) to `end`. A tagline starts
// at position i when byte i-1 is a CR and byte i is not its LF, or bytes
// i-2 and i-1 are a CR LF, and byte i is not ";". Each vector compares the
// bytes at i, i-1 and i-2 (overlapping loads) and adds its line starts to
// byte counters, summed every 255 vectors. A run of vectors that holds a
// Ctrl-Z is not counted: its start goes to `ctrlZRun` for the exact path.
template <class DU>
HWY_INLINE std::uint64_t CountBulk(DU du, const std::uint8_t* data, std::size_t begin,
                                   std::size_t end, std::size_t& ctrlZRun) {
  const std::size_t lanes = hn::Lanes(du);
  const hn::Repartition<std::uint64_t, DU> d64;
  const auto vCr = hn::Set(du, std::uint8_t{13});
  const auto vLf = hn::Set(du, std::uint8_t{10});
  const auto vSemi = hn::Set(du, std::uint8_t{';'});
  const auto vCtrlZ = hn::Set(du, std::uint8_t{26});
  auto sums = hn::Zero(d64);
  ctrlZRun = kNoCtrlZ;
  for (std::size_t i = begin; i < end;) {
    const std::size_t runEnd = std::min(end, i + 255 * lanes);
    auto counters = hn::Zero(du);
    auto ctrlZ = hn::Zero(du);
    for (std::size_t j = i; j < runEnd; j += lanes) {
      const auto v0 = hn::LoadU(du, data + j);
      const auto v1 = hn::LoadU(du, data + j - 1);
      const auto v2 = hn::LoadU(du, data + j - 2);
      const auto crBefore = hn::VecFromMask(du, hn::Eq(v1, vCr));
      const auto crLfBefore =
          hn::And(hn::VecFromMask(du, hn::Eq(v2, vCr)), hn::VecFromMask(du, hn::Eq(v1, vLf)));
      const auto start = hn::Or(hn::AndNot(hn::VecFromMask(du, hn::Eq(v0, vLf)), crBefore), crLfBefore);
      const auto tagline = hn::AndNot(hn::VecFromMask(du, hn::Eq(v0, vSemi)), start);
      counters = hn::Sub(counters, tagline);  // all ones is -1: one more
      ctrlZ = hn::Or(ctrlZ, hn::VecFromMask(du, hn::Eq(v0, vCtrlZ)));
    }
    if (!hn::AllFalse(du, hn::MaskFromVec(ctrlZ))) {
      ctrlZRun = i;
      break;
    }
    sums = hn::Add(sums, hn::SumsOf8(counters));
    i = runEnd;
  }
  return hn::GetLane(hn::SumOfLanes(d64, sums));
}

std::uint64_t CountTaglinesTarget(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  const D d;
  if (64 % hn::Lanes(d) != 0) return CountTaglinesWords(data, size, carry);
  if (carry.ended) return 0;
  // The first block takes the carry from the piece before; the bulk then
  // needs nothing but the bytes of this piece.
  const std::size_t head = std::min<std::size_t>(size, 64);
  std::uint64_t count = CountByMasks(d, data, head, carry);
  if (carry.ended || head == size) return count;

  const hn::ScalableTag<std::uint8_t> du;
  const std::size_t lanes = hn::Lanes(du);
  std::size_t i = head;
  const std::size_t bulkEnd = i + (size - i) / lanes * lanes;
  if (bulkEnd > i) {
    std::size_t ctrlZRun = kNoCtrlZ;
    count += CountBulk(du, data, i, bulkEnd, ctrlZRun);
    i = ctrlZRun == kNoCtrlZ ? bulkEnd : ctrlZRun;
    carry.where = WhereAt(data + i);
  }
  return count + CountByMasks(d, data + i, size - i, carry);
}

const char* TargetNameHere() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace tav
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tav {

HWY_EXPORT(CountTaglinesTarget);
HWY_EXPORT(TargetNameHere);

std::uint64_t CountTaglinesSimd(const std::uint8_t* data, std::size_t size, LineCarry& carry) {
  return HWY_DYNAMIC_DISPATCH(CountTaglinesTarget)(data, size, carry);
}

std::string SimdTargetName() { return HWY_DYNAMIC_DISPATCH(TargetNameHere)(); }

std::vector<NamedCountKernel> SimdCountKernels() {
  std::vector<NamedCountKernel> kernels;
  for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    kernels.push_back(
        {std::string("simd/") + hwy::TargetName(target),
         [target](const std::uint8_t* data, std::size_t size, LineCarry& carry) {
           // Runs the kernel of exactly this target, then gives the choice back.
           hwy::SetSupportedTargetsForTest(target);
           const std::uint64_t n = HWY_DYNAMIC_DISPATCH(CountTaglinesTarget)(data, size, carry);
           hwy::SetSupportedTargetsForTest(0);
           return n;
         }});
  }
  return kernels;
}

}  // namespace tav
#endif  // HWY_ONCE

#endif  // TAV_HAVE_HWY
