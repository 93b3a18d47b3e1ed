// The table lookups of every level against the table itself.
#include "colour/table_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "test_support.h"

namespace kuv {
namespace {

// Every byte value through random tables, at every length up to 200 and from every start
// offset up to 3, out of place and in place; a guard byte shows a write past the end.
TEST(TableLinesTest, EveryLevelLooksUpEveryByte) {
  std::mt19937 random(23);
  std::vector<std::uint8_t> bytes(4096 + 3);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<std::uint8_t>(k < 512 ? k : random());
  }
  for (const VectorLevel level : hostVectorLevels()) {
    const TableLine lookUp = tableLine(level);
    ChannelTable table{};
    for (std::uint8_t& entry : table) {
      entry = static_cast<std::uint8_t>(random());
    }
    for (std::size_t count = 0; count <= 4096; count += count < 200 ? 1 : 1000) {
      const std::size_t offset = count % 4;
      std::vector<std::uint8_t> out(count + offset + 1, 0x5A);
      lookUp(&bytes[offset], table, &out[offset], count);
      std::vector<std::uint8_t> inPlace(bytes.begin(), bytes.begin() + long(count + offset));
      lookUp(inPlace.data() + offset, table, inPlace.data() + offset, count);
      for (std::size_t x = 0; x < count; ++x) {
        const std::uint8_t want = table[bytes[offset + x]];
        ASSERT_EQ(out[offset + x], want) << "level " << int(level) << " count " << count;
        ASSERT_EQ(inPlace[offset + x], want) << "level " << int(level) << " count " << count;
      }
      ASSERT_EQ(out.back(), 0x5A) << "wrote past " << count;
    }
  }
}

}  // namespace
}  // namespace kuv
