// The 25-exchange sorting network for the nine values of a 3 x 3 neighbourhood.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "colour/line_kernels.h"

namespace kuv {
namespace sorting_network {

// Exchanges of each round in order; rounds of disjoint pairs could run at once.
inline constexpr std::array<std::array<std::size_t, 2>, 25> kExchanges{{
    {0, 3}, {1, 7}, {2, 5}, {4, 8},  //
    {0, 7}, {2, 4}, {3, 8}, {5, 6},  //
    {0, 2}, {1, 3}, {4, 5}, {7, 8},  //
    {1, 4}, {3, 6}, {5, 7},          //
    {0, 1}, {2, 4}, {3, 5}, {6, 8},  //
    {2, 3}, {4, 5}, {6, 7},          //
    {1, 2}, {3, 4}, {5, 6},
}};

// Larger value to a, smaller to b.
KUV_LINE_LOOP void order(std::uint8_t& a, std::uint8_t& b) {
  const std::uint8_t larger = a < b ? b : a;
  b = a < b ? a : b;
  a = larger;
}

template <std::size_t... kSteps>
KUV_LINE_LOOP void exchange(std::array<std::uint8_t, 9>& values,
                            std::index_sequence<kSteps...> /*steps*/) {
  (order(values[kExchanges[kSteps][0]], values[kExchanges[kSteps][1]]), ...);
}

}  // namespace sorting_network

// Sorts nine values, largest first, exactly as a full sort would. The exchanges are fixed
// (no branch depends on the values) and spelt out while compiling, so a line loop that
// calls it per column keeps the nine values in registers and runs vectorised.
KUV_LINE_LOOP void sortNineDescending(std::array<std::uint8_t, 9>& values) {
  sorting_network::exchange(values, std::make_index_sequence<sorting_network::kExchanges.size()>{});
}

}  // namespace kuv
