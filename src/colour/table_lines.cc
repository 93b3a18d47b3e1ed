// Table lookups: compilers can't vectorise a byte table, so the wider levels shuffle it in.
#include "colour/table_lines.h"

#if KUV_AVX2_LINES
#include <immintrin.h>
#endif

namespace kuv {
namespace {

void lookUpEach(const std::uint8_t* in, const ChannelTable& table, std::uint8_t* out,
                std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    out[x] = table[in[x]];
  }
}

#if KUV_AVX2_LINES

// 32 bytes at once through the sixteen 16-entry pieces of the table. For piece k the index
// is lowered by 16 k and raised by 0x70 with saturation: an index inside the piece lands on
// 0x70..0x7F (its low four bits pick the entry), any other gets the top bit, for which the
// shuffle gives 0. So exactly one piece adds each byte.
KUV_AVX2_TARGET void lookUpAvx2(const std::uint8_t* in, const ChannelTable& table,
                                std::uint8_t* out, std::size_t count) {
  __m256i pieces[16];
  for (std::size_t k = 0; k < 16; ++k) {
    const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 16 * k));
    pieces[k] = _mm256_broadcastsi128_si256(piece);
  }
  const __m256i step = _mm256_set1_epi8(16);
  const __m256i lift = _mm256_set1_epi8(0x70);
  std::size_t x = 0;
  for (; x + 32 <= count; x += 32) {
    __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
    __m256i result = _mm256_setzero_si256();
    for (const __m256i& piece : pieces) {
      result = _mm256_or_si256(result, _mm256_shuffle_epi8(piece, _mm256_adds_epu8(index, lift)));
      index = _mm256_sub_epi8(index, step);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
  }
  lookUpEach(in + x, table, out + x, count - x);
}

// 64 bytes at once: one permute over the table's first half and one over its second, each
// indexed by the low seven bits; the top bit of the index picks between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookUpAvx512(const std::uint8_t* in,
                                                                         const ChannelTable& table,
                                                                         std::uint8_t* out,
                                                                         std::size_t count) {
  const __m512i first = _mm512_loadu_si512(table.data());
  const __m512i second = _mm512_loadu_si512(table.data() + 64);
  const __m512i third = _mm512_loadu_si512(table.data() + 128);
  const __m512i fourth = _mm512_loadu_si512(table.data() + 192);
  std::size_t x = 0;
  for (; x + 64 <= count; x += 64) {
    const __m512i index = _mm512_loadu_si512(in + x);
    const __m512i low = _mm512_permutex2var_epi8(first, index, second);
    const __m512i high = _mm512_permutex2var_epi8(third, index, fourth);
    _mm512_storeu_si512(out + x, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
  }
  lookUpEach(in + x, table, out + x, count - x);
}

#endif

}  // namespace

TableLine tableLine(VectorLevel level) {
#if KUV_AVX2_LINES
  if (level == VectorLevel::kAvx512) {
    return lookUpAvx512;
  }
  if (level == VectorLevel::kAvx2) {
    return lookUpAvx2;
  }
#endif
  static_cast<void>(level);
  return lookUpEach;
}

}  // namespace kuv
