// Each option into the run settings: channel selectors, values, files, flags and misuse.
#include "driver/option_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "test_support.h"

namespace kuv {
namespace {

// Feeds the words in order to one settings object, so later words act on what earlier ones left.
// The argument list is thrown away, so words that -p inserts cannot be checked through this
// helper.
RunSettings settingsAfter(std::initializer_list<std::string_view> words,
                          const PathRules& rules = kPosixRules) {
  RunSettings settings;
  ArgumentList arguments;
  CapturedConsole console;
  for (std::string_view word : words) {
    parseOption(word, settings, arguments, console.file(), rules);
  }
  return settings;
}

// For words expected to end the run; the settings are dropped and only the way the run ended is
// returned.
RunEnd endOf(std::string_view word, const PathRules& rules = kPosixRules) {
  return runEndOf([&] { settingsAfter({word}, rules); });
}

using Channels = std::array<double, 6>;  // R, G, B, H, S, V

// Leaves out the unused slot 0, so index 0 here is R and a channel number is the index plus one.
Channels channelsOf(const std::array<double, 7>& field) {
  return {field[1], field[2], field[3], field[4], field[5], field[6]};
}

TEST(OptionParserTest, ChannelSelectors) {
  const std::string_view selectors = "rRgGbBhHsSvV";
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    EXPECT_EQ(channelOf(selectors[i]), static_cast<int>(i / 2 + 1)) << selectors[i];
  }
  // Several of these can begin a value. Were '-' taken for a selector, -a-1 would lose its sign.
  // '\0' checks that the end of the selector literal is not matched.
  for (char other : {'0', '9', '-', '+', '.', '$', 'a', 'e', 'x', 'Z', '\0', '\xF2'}) {
    // Printed as a number, since '\0' and '\xF2' would not be readable in a failure message.
    EXPECT_EQ(channelOf(other), kRgbAtOnce) << int{other};
  }
}

TEST(OptionParserTest, RealValuesPerChannel) {
  // Chooses which of the three double arrays a row is compared with.
  enum Field { kSlope, kBias, kGamma };
  struct Case {
    const char* word;
    Field field;
    // False by default, so only the rows that name H, S or V have to set it.
    bool needHsv = false;
    Channels expected;
  };
  // Each row lists all six channels, so it also checks that the others keep their defaults: 1 for
  // slope and gamma, 0 for bias. "-a." is accepted and reads as 0. -bh90 becomes 64 because 360
  // degrees are 256 hue units.
  const Case cases[] = {
      {.word = "-a1.5", .field = kSlope, .expected = {1.5, 1.5, 1.5, 1, 1, 1}},
      {.word = "-A1.5", .field = kSlope, .expected = {1.5, 1.5, 1.5, 1, 1, 1}},
      {.word = "-a.5", .field = kSlope, .expected = {.5, .5, .5, 1, 1, 1}},
      {.word = "-ar.5", .field = kSlope, .expected = {.5, 1, 1, 1, 1, 1}},
      {.word = "-aB2", .field = kSlope, .expected = {1, 1, 2, 1, 1, 1}},
      {.word = "-a-1", .field = kSlope, .expected = {-1, -1, -1, 1, 1, 1}},
      {.word = "-a+2e1", .field = kSlope, .expected = {20, 20, 20, 1, 1, 1}},
      {.word = "-a.", .field = kSlope, .expected = {0, 0, 0, 1, 1, 1}},
      {.word = "-ah2", .field = kSlope, .needHsv = true, .expected = {1, 1, 1, 2, 1, 1}},
      {.word = "-aV0.8", .field = kSlope, .needHsv = true, .expected = {1, 1, 1, 1, 1, 0.8}},
      {.word = "-b10", .field = kBias, .expected = {10, 10, 10, 0, 0, 0}},
      {.word = "-bg-3", .field = kBias, .expected = {0, -3, 0, 0, 0, 0}},
      {.word = "-bh90", .field = kBias, .needHsv = true, .expected = {0, 0, 0, 64, 0, 0}},
      {.word = "-bH1", .field = kBias, .needHsv = true, .expected = {0, 0, 0, 256.0 / 360.0, 0, 0}},
      {.word = "-bs10", .field = kBias, .needHsv = true, .expected = {0, 0, 0, 0, 10, 0}},
      {.word = "-g2.2", .field = kGamma, .expected = {2.2, 2.2, 2.2, 1, 1, 1}},
      {.word = "-gr.5", .field = kGamma, .expected = {.5, 1, 1, 1, 1, 1}},
      {.word = "-gs0.5", .field = kGamma, .needHsv = true, .expected = {1, 1, 1, 1, 0.5, 1}},
      {.word = "-gv3", .field = kGamma, .needHsv = true, .expected = {1, 1, 1, 1, 1, 3}},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row, so no value or flag carries over from the row before.
    RunSettings settings = settingsAfter({c.word});
    const ChannelCorrections& corrections = settings.corrections;
    const std::array<double, 7>& field = c.field == kSlope  ? corrections.slope
                                         : c.field == kBias ? corrections.bias
                                                            : corrections.gamma;
    Channels actual = channelsOf(field);
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_DOUBLE_EQ(actual[i], c.expected[i]) << c.word << " channel " << i + 1;
    }
    EXPECT_EQ(needsHsv(settings), c.needHsv) << c.word;
  }
}

TEST(OptionParserTest, LevelsAndRank) {
  struct Case {
    const char* word;
    std::array<std::int16_t, 6> levels;
    bool needHsv = false;
  };
  // "$" introduces a hexadecimal value: $80 is 128 and $10 is 16. Channels that a row does not
  // address stay at 256. 2 and 256 are the two ends of the accepted range.
  const Case cases[] = {
      {.word = "-q2", .levels = {2, 2, 2, 256, 256, 256}},
      {.word = "-q256", .levels = {256, 256, 256, 256, 256, 256}},
      {.word = "-q$80", .levels = {128, 128, 128, 256, 256, 256}},
      {.word = "-q+16", .levels = {16, 16, 16, 256, 256, 256}},
      {.word = "-Qg4", .levels = {256, 4, 256, 256, 256, 256}},
      {.word = "-qh$10", .levels = {256, 256, 256, 16, 256, 256}, .needHsv = true},
      {.word = "-qS8", .levels = {256, 256, 256, 256, 8, 256}, .needHsv = true},
  };
  for (const Case& c : cases) {
    RunSettings settings = settingsAfter({c.word});
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      // Slot 0 is skipped, as in channelsOf.
      EXPECT_EQ(settings.corrections.levels[i + 1], c.levels[i]) << c.word << " channel " << i + 1;
    }
    EXPECT_EQ(needsHsv(settings), c.needHsv) << c.word;
  }
  // Covers every rank that is accepted; the neighbours 0 and 10 are in the misuse table.
  for (std::int16_t rank = 1; rank <= 9; ++rank) {
    RunSettings settings = settingsAfter({"-z" + std::to_string(rank)});
    EXPECT_EQ(settings.rank, rank);
    EXPECT_TRUE(settings.rankSelect);
    EXPECT_TRUE(needsHsv(settings));
  }
}

TEST(OptionParserTest, HueOrigin) {
  // The real origin keeps the product unrounded and unwrapped, while the integer is rounded and
  // then reduced to 16 bits; each row checks the two side by side.
  struct Case {
    const char* word;
    double hueOriginReal;
    std::int16_t hueOrigin;
  };
  // The degrees are chosen to land on edges of the conversion: 0.703125 * 256 / 360 is 0.5, 46080
  // gives 32768, and 92167.03125 gives 65541 = 65536 + 5. The last two rows sit at the ends of the
  // 32-bit range; one step beyond them is misuse.
  const Case cases[] = {
      {"-ch180", 128, 128},
      {"-CH180", 128, 128},
      {"-ch1", 256.0 / 360.0, 1},
      {"-ch400", 400 * 256.0 / 360.0, 284},
      {"-ch-90", -64, -64},
      {"-ch0.703125", 0.5, 1},  // halves go away from zero
      {"-ch-0.703125", -0.5, -1},
      {"-ch46080", 32768, -32768},  // only the low 16 bits are kept
      {"-ch-46081.40625", -32769, 32767},
      {"-ch92167.03125", 65541, 5},
      {"-ch3019898879", 3019898879 * 256.0 / 360.0, -1},  // 2^31 - 1 after rounding
      {"-ch-3019898880", -2147483648.0, 0},               // -2^31
  };
  for (const Case& c : cases) {
    RunSettings settings = settingsAfter({c.word});
    // The expected value multiplies by 256 and then divides by 360, while the parser multiplies by
    // the ready quotient, so the last bits may differ and an exact comparison could fail.
    EXPECT_DOUBLE_EQ(settings.corrections.hueOriginReal, c.hueOriginReal) << c.word;
    EXPECT_EQ(settings.hueOrigin, c.hueOrigin) << c.word;
    // Moving the origin does not by itself send pixels through H, S and V.
    EXPECT_FALSE(needsHsv(settings)) << c.word;
  }
}

TEST(OptionParserTest, FileNamesAndFlags) {
  // Covers the ways an extension is settled: a bare name gets the default, a trailing dot is
  // completed to ".mtx", and a typed ".dat" is kept. -Osharp shows that only the option letter is
  // folded, not a part of the name.
  RunSettings settings =
      settingsAfter({"-mcurve", "-ndir/skin.", "-Osharp", "-twarm.dat", "-ucool"});
  EXPECT_EQ(settings.rgbMatrixFile, "curve.mtx");
  EXPECT_EQ(settings.hsvMatrixFile, "dir/skin.mtx");
  EXPECT_EQ(settings.operatorFile, "sharp.opr");
  EXPECT_EQ(settings.rgbTableFile, "warm.dat");
  EXPECT_EQ(settings.hsvTableFile, "cool.tbl");
  EXPECT_TRUE(settings.useRgbMatrix);
  EXPECT_TRUE(settings.useHsvMatrix);
  EXPECT_TRUE(settings.useOperator);

  struct Case {
    const char* word;
    bool needHsv;
  };
  // Each alone: which of them means the pixels go through H, S and V (-u: its
  // table is read into the H, S and V tables).
  const Case cases[] = {{"-mA", false}, {"-tA", false}, {"-w", false}, {"-nA", true},
                        {"-oA", true},  {"-uA", true},  {"-z1", true}, {"-f", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(needsHsv(settingsAfter({c.word})), c.needHsv) << c.word;
  }
  RunSettings flags = settingsAfter({"-W", "-F"});
  EXPECT_TRUE(flags.absoluteOperator);
  EXPECT_TRUE(flags.preSmooth);
  // -W and -F must not switch on rank selection, which belongs to -z.
  EXPECT_FALSE(flags.rankSelect);
}

TEST(OptionParserTest, FileNameLengthFollowsTheDialect) {
  // Longer than the 38 characters allowed under DOS, so the POSIX result shows that the limit
  // comes from the rules passed in.
  const std::string longName(60, 'n');
  RunSettings posix = settingsAfter({"-m" + longName});
  EXPECT_EQ(posix.rgbMatrixFile, longName + ".mtx");
  // DOS: 38 characters of value, so the extension typed past them is lost.
  RunSettings dos =
      settingsAfter({"/mC:\\A.B\\CAT", "-t" + std::string(35, 'd') + "\\XY.Z"}, kDosRules);
  // The dot in the folder name "A.B" does not count as an extension, so ".mtx" is still added.
  EXPECT_EQ(dos.rgbMatrixFile, "C:\\A.B\\CAT.mtx");
  // 35 letters, the backslash and "XY" make exactly 38 characters, so ".Z" falls outside and the
  // default ".tbl" takes its place.
  EXPECT_EQ(dos.rgbTableFile, std::string(35, 'd') + "\\XY.tbl");
}

TEST(OptionParserTest, LastWordWinsAndFlagsStayOn) {
  // The second word touches R only, so G and B keep 1.2; in the opposite order below, -a1.2
  // overwrites all three.
  RunSettings some = settingsAfter({"-a1.2", "-ar1.0"});
  EXPECT_EQ(channelsOf(some.corrections.slope), (Channels{1.0, 1.2, 1.2, 1, 1, 1}));
  RunSettings all = settingsAfter({"-ar1.0", "-a1.2"});
  EXPECT_EQ(channelsOf(all.corrections.slope), (Channels{1.2, 1.2, 1.2, 1, 1, 1}));
  RunSettings hue = settingsAfter({"-ah2", "-ah1", "-z3", "-z7", "-mA", "-mB"});
  EXPECT_EQ(hue.corrections.slope[kHue], 1);
  // Returning the hue slope to 1 or giving another rank does not take back the need for HSV.
  EXPECT_TRUE(needsHsv(hue));
  EXPECT_EQ(hue.rank, 7);
  EXPECT_EQ(hue.rgbMatrixFile, "B.mtx");
  // Under DOS "/" introduces an option just like "-".
  RunSettings dos = settingsAfter({"/a1.5", "/Z5"}, kDosRules);
  EXPECT_EQ(channelsOf(dos.corrections.slope), (Channels{1.5, 1.5, 1.5, 1, 1, 1}));
  EXPECT_EQ(dos.rank, 5);
}

// The option letter is reported in lower case and the channel selector as typed: -QB300 gives "qB"
// and -aR0.5x gives "aR".
TEST(OptionParserTest, MisuseNamesTheOption) {
  struct Case {
    const char* word;
    const char* text;
  };
  // The slope has no range check of its own, so 1e64 and 2e38 are refused by parseReal. 65538 and
  // $10002 are the same number, 65536 + 2; cut to 16 bits it would pass as 2 levels. 3019898880
  // degrees make 2147483648 hue units, one more than a signed 32-bit integer holds. A gamma for
  // the hue is refused whatever its value, but the text is "gh" for a bad value and "g" for a good
  // one.
  const Case cases[] = {
      {"-a", "a"},
      {"-ar", "ar"},
      {"-aR0.5x", "aR"},
      {"-a$10", "a"},
      {"-a1,5", "a"},
      {"-a1e64", "a"},
      {"-a2e38", "a"},
      {"-Ax", "a"},
      {"-b", "b"},
      {"-bh", "bh"},
      {"-bH1.2.3", "bH"},
      {"-c", "c"},
      {"-cx180", "c"},
      {"-c180", "c"},
      {"-ch", "ch"},
      {"-chx", "ch"},
      {"-ch1e30", "ch"},
      {"-ch3019898880", "ch"},
      {"-ch-3019898881", "ch"},
      {"-g0", "g"},
      {"-g-1", "g"},
      {"-g", "g"},
      {"-gs0", "gs"},
      {"-gh0", "gh"},
      {"-gH2", "g"},
      {"-q1", "q"},
      {"-q257", "q"},
      {"-q2.0", "q"},
      {"-q65538", "q"},
      {"-q$10002", "q"},
      {"-q", "q"},
      {"-q99999999999", "q"},
      {"-qh1", "qh"},
      {"-QB300", "qB"},
      {"-z0", "z"},
      {"-z10", "z"},
      {"-z", "z"},
      {"-z5.0", "z"},
      {"-w1", "w"},
      {"-fx", "f"},
      {"-m", "m"},
      {"-n", "n"},
      {"-o", "o"},
      {"-t", "t"},
      {"-U", "u"},
  };
  for (const Case& c : cases) {
    RunEnd end = endOf(c.word);
    EXPECT_EQ(end.code, ExitCode::kCommandLine) << c.word;
    EXPECT_EQ(end.message, std::string("\a error: Misuse of option -") + c.text + "\r\n") << c.word;
    EXPECT_EQ(end.help, HelpScreen::kJapanese) << c.word;
  }
  // The message shows "-" also when "/" introduced the word.
  EXPECT_EQ(endOf("/q1", kDosRules).message, "\a error: Misuse of option -q\r\n");
}

// The second character decides: "--" is the unknown letter '-', and -R1 fails because r names a
// channel and not an option. A word of one character is shown alone.
TEST(OptionParserTest, UnknownLettersAsTyped) {
  struct Case {
    const char* word;
    const char* shown;
    PathRules rules;
  };
  const Case cases[] = {
      {"-x", "-x", kPosixRules},   {"--", "--", kPosixRules}, {"-", "-", kPosixRules},
      {"-xyz", "-x", kPosixRules}, {"-1", "-1", kPosixRules}, {"-R1", "-R", kPosixRules},
      {"/", "/", kDosRules},       {"/k9", "/k", kDosRules},
  };
  for (const Case& c : cases) {
    RunEnd end = endOf(c.word, c.rules);
    EXPECT_EQ(end.code, ExitCode::kCommandLine) << c.word;
    EXPECT_EQ(end.message, std::string("\a error: Unknown option ") + c.shown + "\r\n") << c.word;
    EXPECT_EQ(end.help, HelpScreen::kJapanese) << c.word;
  }
}

TEST(OptionParserTest, EnglishHelpEndsTheRun) {
  for (const char* word : {"-e", "-E", "-english", "-e1"}) {
    RunEnd end = endOf(word);
    // Asking for help uses the same exit code as misuse; the empty message and the help screen
    // tell the two apart.
    EXPECT_EQ(end.code, ExitCode::kCommandLine) << word;
    EXPECT_EQ(end.message, "") << word;
    EXPECT_EQ(end.help, HelpScreen::kEnglish) << word;
  }
}

TEST(OptionParserTest, ProcedureNameIsHandedOn) {
  ScratchFolder folder;
  // Written after the scratch folder is set up, so that the search for KUV.PRC finds this one.
  writeFile("KUV.PRC", "PASTEL -as0.8 -bs10\r\n");
  for (const char* word : {"-pPASTEL", "-PPASTEL"}) {
    RunSettings settings;
    ArgumentList arguments;
    arguments.words[0] = word;
    arguments.words[1] = "-g1.2";
    arguments.wordCount = 2;
    arguments.nextWord = 2;  // the -p word has been read
    CapturedConsole console;
    parseOption(word, settings, arguments, console.file(), kPosixRules);
    EXPECT_EQ(console.text(), "PASTEL: -as0.8 -bs10\r\n") << word;
    // Two words were there and the procedure adds two.
    EXPECT_EQ(arguments.wordCount, 4u) << word;
    // Both words go in at slot 2, so the second pushes the first one up and they stand in reverse
    // order, ahead of -g1.2.
    EXPECT_EQ(arguments.words[1], "-bs10") << word;
    EXPECT_EQ(arguments.words[2], "-as0.8") << word;
    EXPECT_EQ(arguments.words[3], "-g1.2") << word;
  }
  // With no name the file is listed instead. Only the 27 characters of the heading, bell and CR LF
  // included, are compared.
  RunEnd listing = endOf("-p");
  EXPECT_EQ(listing.code, ExitCode::kCommandLine);
  EXPECT_EQ(listing.message.substr(0, 27), "\aKUV.PRC procedures list:\r\n");
}

}  // namespace
}  // namespace kuv
