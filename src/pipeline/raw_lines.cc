// Plain loops between raw line and planes (the vector copies shuffle bytes many at a time), and
// the R, G, B table stage.
#include "pipeline/raw_lines.h"

namespace kuv {
namespace {

// Moves pixels between interleaved R, G, B bytes and three planes, with an optional table lookup
// on the way. Each kernel unpacks its planes or tables into plain pointers for a loop whose
// __restrict promises that the bytes it writes overlap nothing else. rawLineKernels picks the
// copies for a vector level, and RgbTableStage settles once, when built, which route its tables
// need. Its const calls then only branch on that choice: no lookup, per-pixel tables, one lookup
// over the whole line, or a lookup per plane.
KUV_LINE_LOOP void splitLoop(const std::uint8_t* __restrict raw, std::uint8_t* __restrict red,
                             std::uint8_t* __restrict green, std::uint8_t* __restrict blue,
                             std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    // Pixel x owns bytes 3x to 3x + 2, so pixel 2 fills red[2], green[2] and blue[2] from raw[6],
    // raw[7] and raw[8].
    red[x] = raw[3 * x];
    green[x] = raw[3 * x + 1];
    blue[x] = raw[3 * x + 2];
  }
}

KUV_LINE_LOOP void split(const std::uint8_t* raw, PlaneTrio rgb, std::size_t count) {
  splitLoop(raw, rgb.first, rgb.second, rgb.third, count);
}

KUV_LINE_LOOP void joinLoop(const std::uint8_t* __restrict red,
                            const std::uint8_t* __restrict green,
                            const std::uint8_t* __restrict blue, std::uint8_t* __restrict raw,
                            std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    raw[3 * x] = red[x];
    raw[3 * x + 1] = green[x];
    raw[3 * x + 2] = blue[x];
  }
}

KUV_LINE_LOOP void join(ConstPlaneTrio rgb, std::uint8_t* raw, std::size_t count) {
  joinLoop(rgb.first, rgb.second, rgb.third, raw, count);
}

KUV_LINE_LOOP void joinTablesLoop(const std::uint8_t* __restrict red,
                                  const std::uint8_t* __restrict green,
                                  const std::uint8_t* __restrict blue,
                                  const std::uint8_t* __restrict redTable,
                                  const std::uint8_t* __restrict greenTable,
                                  const std::uint8_t* __restrict blueTable,
                                  std::uint8_t* __restrict raw, std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    raw[3 * x] = redTable[red[x]];
    raw[3 * x + 1] = greenTable[green[x]];
    raw[3 * x + 2] = blueTable[blue[x]];
  }
}

KUV_LINE_LOOP void joinThroughTables(ConstPlaneTrio rgb, const ChannelTables& tables,
                                     std::uint8_t* raw, std::size_t count) {
  joinTablesLoop(rgb.first, rgb.second, rgb.third, tables[kRed].data(), tables[kGreen].data(),
                 tables[kBlue].data(), raw, count);
}

// One pointer serves as source and target, because __restrict would rule out passing the same line
// twice.
KUV_LINE_LOOP void rawTablesLoop(std::uint8_t* __restrict raw,
                                 const std::uint8_t* __restrict redTable,
                                 const std::uint8_t* __restrict greenTable,
                                 const std::uint8_t* __restrict blueTable, std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    raw[3 * x] = redTable[raw[3 * x]];
    raw[3 * x + 1] = greenTable[raw[3 * x + 1]];
    raw[3 * x + 2] = blueTable[raw[3 * x + 2]];
  }
}

KUV_LINE_LOOP void rawThroughTables(std::uint8_t* raw, const ChannelTables& tables,
                                    std::size_t count) {
  rawTablesLoop(raw, tables[kRed].data(), tables[kGreen].data(), tables[kBlue].data(), count);
}

}  // namespace

RawLineKernels rawLineKernels(VectorLevel level) {
  return {LineCopies<split>::at(level), LineCopies<join>::at(level),
          LineCopies<joinThroughTables>::at(level), LineCopies<rawThroughTables>::at(level)};
}

// Keeps a pointer to `tables`, which must therefore outlive the stage and keep its contents: kind_
// is settled here and not worked out again.
RgbTableStage::RgbTableStage(const ChannelTables& tables, VectorLevel level)
    : planeLookups_(level != VectorLevel::kBaseline),
      tables_(&tables),
      raw_(rawLineKernels(level)),
      lookUp_(tableLine(level)) {
  if (tables[kRed] == tables[kGreen] && tables[kRed] == tables[kBlue]) {
    // With all three equal, testing red for the identity answers for green and blue too.
    kind_ = isIdentity(tables[kRed]) ? Kind::kNone : Kind::kShared;
  } else {
    kind_ = Kind::kSeparate;
  }
}

void RgbTableStage::onRawLine(std::uint8_t* raw, PlaneTrio scratch, std::size_t count) const {
  if (kind_ == Kind::kNone) {
    return;
  }
  if (!planeLookups_) {
    // A shared table takes this route too at the baseline level; scratch stays untouched.
    raw_.rawThroughTables(raw, *tables_, count);
  } else if (kind_ == Kind::kShared) {
    // With one table the channel of a byte doesn't matter, so 10 pixels are simply 30 lookups in
    // place.
    lookUp_(raw, (*tables_)[kRed], raw, 3 * count);
  } else {
    raw_.split(raw, scratch, count);
    // The member join, not the kernel: it runs the planes through the tables, overwriting scratch,
    // before it rebuilds raw.
    join(scratch, raw, count);
  }
}

void RgbTableStage::join(PlaneTrio rgb, std::uint8_t* raw, std::size_t count) const {
  const ConstPlaneTrio planes{rgb.first, rgb.second, rgb.third};
  if (kind_ == Kind::kNone) {
    raw_.join(planes, raw, count);
  } else if (!planeLookups_) {
    raw_.joinThroughTables(planes, *tables_, raw, count);
  } else {
    // Each plane is looked up in place; `planes` points at the same bytes, so the kernel below
    // reads the new values.
    lookUp_(rgb.first, (*tables_)[kRed], rgb.first, count);
    lookUp_(rgb.second, (*tables_)[kGreen], rgb.second, count);
    lookUp_(rgb.third, (*tables_)[kBlue], rgb.third, count);
    raw_.join(planes, raw, count);
  }
}

}  // namespace kuv
