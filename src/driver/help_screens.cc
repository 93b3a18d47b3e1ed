// The two help screens; the Japanese one is written as Shift-JIS unless a person reads it.
#include "driver/help_screens.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/terminal.h"

namespace kuv {
namespace {

using Screen = std::array<std::string_view, 20>;

// Kept as UTF-8 so it can be read here; rows 6 to 17 are 58 bytes in
// Shift-JIS, where a kanji or kana takes two columns and a half-width kana one.
constexpr Screen kJapaneseScreen = {
    "usage:",
    " KUV [options] in_filename out_filename",
    "例:                              (KUV -e for English help)",
    " KUV -pPASTEL -g1.2 nanda kanda",
    "options:(デフォルト値)",
    " -a[{r|g|b|h|s|v}]数字 : 線型補正の傾き値              (1)",
    " -b[{r|g|b|h|s|v}]数字 : 線型補正の切片値              (0)",
    " -g[{r|g|b|s|v}]数字   : ガンマ補正値(> 0)             (1)",
    " -ch数字               : 色相角の基点(0〜360度)        (0)",
    " -q[{r|g|b|h|s|v}]数字 : 量子化粗さ(2..256の整数)    (256)",
    " -{t|u}ﾃｰﾌﾞﾙﾌｧｲﾙ名     : {RGB|HSV}に対するﾃｰﾌﾞﾙ変換  (ｼﾅｲ)",
    " -{m|n}ﾏﾄﾘｯｸｽﾌｧｲﾙ名    : {RGB|HSV}に対する１次変換   (ｼﾅｲ)",
    " -oｵﾍﾟﾚｰﾀﾌｧｲﾙ名        : 明度に対する3*3畳み込み演算 (ｼﾅｲ)",
    " -z数字                : 3*3近傍の明度選択(1..9番目) (ｼﾅｲ)",
    // One full-width blank (U+3000) among the blanks after the colon.
    "                       :         \u3000    5でﾒﾃﾞｨｱﾝ処理      ",
    " -f                    : 右下に明度を拡散            (ｼﾅｲ)",
    " -pﾏｸﾛ名               : 'KUV.PRC'中のﾏｸﾛを使用      (ｼﾅｲ)",
    "補正数式:",
    " OUT = (a * IN + b) ^ (1 / g) → qに量子化",
    "-a,-b,-g,-q の成分名を省略すると、R,G,B各成分に対して補正",
};

constexpr Screen kEnglishScreen = {
    "usage:",
    " KUV [options] in_filename out_filename",
    "e.g.:                             (KUV -e for THIS help)",
    " KUV -pPASTEL -g1.2 nanda kanda",
    "options:",
    " -a[{r|g|b|h|s|v}]<num> : linear correct slope (deflt:1)",
    " -b[{r|g|b|h|s|v}]<num> : linear correct bias  (deflt:0)",
    " -g[{r|g|b|s|v}]<num>   : gamma correct  (> 0,  deflt:1)",
    " -ch<num>               : hue origin   (degree, deflt:0)",
    " -q[{r|g|b|h|s|v}]<num> : quantize   (2..256, deflt:256)",
    " -{t|u}<table_file>     : {RGB|HSV} transform table",
    " -{m|n}<matrix_file>    : {RGB|HSV} transform matrix",
    " -o<operator_file>      : mask operator",
    " -z{1|5|9}              : {maximum|median|minimum} mask",
    " -f                     : pre-smoothing",
    " -p<procedure>          : procedure in 'KUV.PRC'",
    "process sequence:",
    " RGB.HSV matrix transform > mask operate > HSV.RGB correct",
    "correction form:",
    " OUT = (a * IN + b) ^ (1 / g), then quantized",
};

// Every two-byte character of the Japanese screen, with its code page 932
// code. The wave dash is the one that maps to 0x8160 (not the full-width tilde).
struct DoubleByte {
  std::string_view utf8;
  std::uint16_t shiftJis;
};
constexpr DoubleByte kDoubleBytes[] = {
    {"→", 0x81A8},  {"\u3000", 0x8140}, {"、", 0x8141}, {"〜", 0x8160}, {"き", 0x82AB},
    {"さ", 0x82B3}, {"し", 0x82B5},     {"す", 0x82B7}, {"て", 0x82C4}, {"で", 0x82C5},
    {"と", 0x82C6}, {"に", 0x82C9},     {"の", 0x82CC}, {"み", 0x82DD}, {"る", 0x82E9},
    {"を", 0x82F0}, {"ォ", 0x8348},     {"ガ", 0x834B}, {"デ", 0x8366}, {"ト", 0x8367},
    {"フ", 0x8374}, {"マ", 0x837D},     {"ル", 0x838B}, {"ン", 0x8393}, {"下", 0x89BA},
    {"中", 0x9286}, {"使", 0x8E67},     {"例", 0x97E1}, {"値", 0x926C}, {"傍", 0x9654},
    {"傾", 0x8C58}, {"処", 0x8F88},     {"分", 0x95AA}, {"切", 0x90D8}, {"化", 0x89BB},
    {"右", 0x8945}, {"各", 0x8A65},     {"名", 0x96BC}, {"型", 0x8C5E}, {"基", 0x8AEE},
    {"変", 0x95CF}, {"子", 0x8E71},     {"字", 0x8E9A}, {"対", 0x91CE}, {"度", 0x9378},
    {"式", 0x8EAE}, {"成", 0x90AC},     {"択", 0x91F0}, {"拡", 0x8A67}, {"換", 0x8AB7},
    {"散", 0x8E55}, {"数", 0x9094},     {"整", 0x90AE}, {"明", 0x96BE}, {"次", 0x8E9F},
    {"正", 0x90B3}, {"演", 0x8989},     {"点", 0x935F}, {"片", 0x95D0}, {"理", 0x979D},
    {"用", 0x9770}, {"略", 0x97AA},     {"番", 0x94D4}, {"畳", 0x8FF4}, {"目", 0x96DA},
    {"相", 0x918A}, {"省", 0x8FC8},     {"算", 0x8E5A}, {"粗", 0x9165}, {"線", 0x90FC},
    {"色", 0x9046}, {"補", 0x95E2},     {"角", 0x8A70}, {"込", 0x8D9E}, {"近", 0x8BDF},
    {"選", 0x9149}, {"量", 0x97CA},     {"１", 0x8250},
};

// The Shift-JIS code of the character that `text` starts with, and how many
// UTF-8 bytes it took; none taken when the character has no code here.
struct Encoded {
  std::uint16_t code;
  std::size_t utf8Length;
};

constexpr Encoded encodeFirst(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  // Half-width katakana U+FF61..U+FF9F are the single bytes 0xA1..0xDF.
  if (lead == 0xEF && text.size() >= 3) {
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    const unsigned codePoint = 0xF000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
    if ((second & 0xC0u) == 0x80u && (third & 0xC0u) == 0x80u && codePoint >= 0xFF61u &&
        codePoint <= 0xFF9Fu) {
      return {static_cast<std::uint16_t>(0xA1u + (codePoint - 0xFF61u)), 3};
    }
  }
  for (const DoubleByte& entry : kDoubleBytes) {
    if (text.starts_with(entry.utf8)) {
      return {entry.shiftJis, entry.utf8.size()};
    }
  }
  return {0, 0};
}

constexpr std::size_t kUnmapped = static_cast<std::size_t>(-1);

constexpr std::size_t shiftJisLength(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty()) {
    Encoded encoded = encodeFirst(text);
    if (encoded.utf8Length == 0) {
      return kUnmapped;
    }
    length += encoded.code > 0xFF ? 2 : 1;
    text.remove_prefix(encoded.utf8Length);
  }
  return length;
}

// The columns of the option rows must line up on the console that reads them.
constexpr bool screensLineUp() {
  for (std::size_t row = 0; row < kJapaneseScreen.size(); ++row) {
    std::size_t length = shiftJisLength(kJapaneseScreen[row]);
    if (length == kUnmapped || (row >= 5 && row <= 16 && length != 58)) {
      return false;
    }
  }
  for (std::size_t row = 5; row <= 9; ++row) {
    if (kEnglishScreen[row].size() != 56) {
      return false;
    }
  }
  return true;
}
static_assert(screensLineUp(), "a help character without a code, or a row out of line");

std::string joinLines(const Screen& screen) {
  std::string text;
  for (std::string_view line : screen) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::optional<std::string> shiftJisOf(std::string_view utf8) {
  std::string bytes;
  while (!utf8.empty()) {
    Encoded encoded = encodeFirst(utf8);
    if (encoded.utf8Length == 0) {
      return std::nullopt;
    }
    if (encoded.code > 0xFF) {
      bytes += static_cast<char>(encoded.code >> 8);
    }
    bytes += static_cast<char>(encoded.code & 0xFF);
    utf8.remove_prefix(encoded.utf8Length);
  }
  return bytes;
}

std::string usageText(HelpEncoding encoding) {
  std::string text = joinLines(kJapaneseScreen);
  // Every character has a code: screensLineUp() checked that while compiling.
  return encoding == HelpEncoding::kUtf8 ? text : shiftJisOf(text).value();
}

std::string englishHelpText() {
  return joinLines(kEnglishScreen);
}

HelpEncoding helpEncodingFor(int fd) {
  return isTerminal(fd) && localeIsUtf8() ? HelpEncoding::kUtf8 : HelpEncoding::kShiftJis;
}

}  // namespace kuv
