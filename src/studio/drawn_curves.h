// Curves a person draws through points: each a channel table of 256 levels, three of them the
// text of a table file that kuv reads with -t (R, G, B) or -u (H, S, V).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "colour/channel_tables.h"

namespace kuv::studio {

// The output level a point gives its input level; both 0..255.
struct CurvePoint {
  int input;
  int output;
  bool operator==(const CurvePoint&) const = default;
};
using CurvePoints = std::vector<CurvePoint>;

// Throws StudioRefusal 400 naming `channel` unless `points` holds 2 to 256 points whose inputs
// rise strictly and whose levels are all 0..255.
void checkCurvePoints(const CurvePoints& points, const std::string& channel);

// The levels of the curve through `points` (refused as above), in exact integer arithmetic:
// before the first point and after the last the curve holds their outputs; between two points
// it is the cubic through both whose slopes at the points are kept small enough that it never
// overshoots: it rises (or falls) only where its points do, stays within each pair's outputs,
// and is flat between two equal ones. Two points give the straight line between them, each level
// rounded half up.
ChannelTable curveLevels(const CurvePoints& points);

// The three curves of one table file, in the file's order (R, G, B for -t; H, S, V for -u).
using DrawnCurves = std::array<CurvePoints, 3>;
using TableLevels = std::array<ChannelTable, 3>;

TableLevels levelsOf(const DrawnCurves& curves);

// Curves drawn for the table file that -t (option 't') or -u ('u') names.
struct DrawnTable {
  char option;
  std::string name;  // the option's value, as typed
  DrawnCurves curves;
};

// Whether kuv run with the option and that name reads exactly the drawn levels: the file it
// finds holds them (it was saved, or written so by hand).
struct DrawnState {
  char option;
  std::string file;  // the name completed with ".tbl"
  bool saved;
  TableLevels levels;  // the drawn levels, before the corrections act on them
};

// A table file that kuv reads as `levels`: the line "KUV_TABLE", then the 256 levels of each
// table in turn, 16 to a line; lines end with CR LF, which every host reads as a line end.
std::string tableFileText(const TableLevels& levels);

}  // namespace kuv::studio
