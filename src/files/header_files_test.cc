// Header names, the geometry read from .fal and .ipr, and the guarded copy beside the output.
#include "files/header_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "test_support.h"

namespace kuv {
namespace {

TEST(HeaderNameTest, ReplacesTheImageExtension) {
  EXPECT_EQ(headerNameOf("pics/cat.q0", ".fal", kPosixRules), "pics/cat.fal");
  EXPECT_EQ(headerNameOf("CAT.RAW", ".ipr", kPosixRules), "CAT.ipr");
  EXPECT_EQ(headerNameOf("a.b/cat", ".fal", kPosixRules), "a.b/cat.fal");
  EXPECT_EQ(headerNameOf("C:\\PIC\\CAT.q0", ".fal", kDosRules), "C:\\PIC\\CAT.fal");
}

// Reads both headers of pic.q0 in the driver's order; the error text if the run ended.
std::optional<std::string> readBoth(ImageGeometry& geometry, const PathRules& rules = kPosixRules) {
  try {
    const ImageHeaders headers = findImageHeaders("pic.q0", rules);
    readHeaderGeometry(headers.fal, ".fal", geometry, rules);
    readHeaderGeometry(headers.ipr, ".ipr", geometry, rules);
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.code, ExitCode::kFile);
    return end.message;
  }
  return std::nullopt;
}

std::string describe(const char* fal, const char* ipr) {
  return std::string("fal: ") + (fal ? fal : "(none)") + " ipr: " + (ipr ? ipr : "(none)");
}

TEST(ImageGeometryTest, ReadsWidthAndHeight) {
  struct Case {
    const char* fal;  // nullptr: no such file
    const char* ipr;
    int width;
    int height;
  };
  const Case cases[] = {
      {"1024 768\r\n320 200\r\n", nullptr, 320, 200},  // the first line is skipped
      {"1024 768\n320 200\n", nullptr, 320, 200},      // LF ends a line on this host
      {"name\r\n320\r\n\t200 more text\x1a", nullptr, 320, 200},
      {nullptr, "320 200", 320, 200},
      {nullptr, "320\n200\n", 320, 200},
      {nullptr, "32767 1 2 3", 32767, 1},
      {"x\r\n640 400\r\n", "320 200\r\n", 320, 200},  // the .ipr is read last
      {nullptr, nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeHeaders("pic", c.fal, c.ipr);
    ImageGeometry geometry;
    const std::string label = describe(c.fal, c.ipr);
    EXPECT_EQ(readBoth(geometry), std::nullopt) << label;
    EXPECT_EQ(geometry.width, c.width) << label;
    EXPECT_EQ(geometry.height, c.height) << label;
  }
}

TEST(ImageGeometryTest, RefusesInvalidHeaders) {
  struct Case {
    const char* fal;
    const char* ipr;
    const char* refused;  // the header named in the error
  };
  const Case cases[] = {
      {nullptr, "640x400", "pic.ipr"},
      {nullptr, "640 -5", "pic.ipr"},
      {nullptr, "640 0", "pic.ipr"},
      {nullptr, "0 400", "pic.ipr"},
      {nullptr, "320", "pic.ipr"},  // the height reads as 0
      {nullptr, "", "pic.ipr"},
      {nullptr, "32768 200", "pic.ipr"},  // its low 16 bits are negative
      {nullptr, "320 200.5", "pic.ipr"},
      {"320 200\r\n", nullptr, "pic.fal"},   // one line: nothing left after the skip
      {"320 200", "320 200", "pic.fal"},     // an invalid .fal ends it first
      {"x\r\n320 200", "320 y", "pic.ipr"},  // and an invalid .ipr after a valid .fal
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeHeaders("pic", c.fal, c.ipr);
    ImageGeometry geometry;
    EXPECT_EQ(readBoth(geometry), "\a error: Invalid " + std::string(c.refused) + "\r\n")
        << describe(c.fal, c.ipr);
  }
}

TEST(ImageGeometryTest, LineFeedsAloneJoinTheFirstLineUnderDos) {
  ScratchFolder folder;
  writeFile("pic.fal", "1024 768\n320 200\n");
  ImageGeometry geometry;
  EXPECT_EQ(readBoth(geometry, kDosRules), "\a error: Invalid pic.fal\r\n");
}

TEST(ImageGeometryTest, DirectoryCountsAsMissing) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("pic.fal"));
  ASSERT_TRUE(makeFolder("pic.ipr"));
  ImageGeometry geometry;
  EXPECT_EQ(readBoth(geometry), std::nullopt);
  EXPECT_EQ(geometry.width, -1);
  EXPECT_EQ(geometry.height, -1);
}

TEST(ImageGeometryTest, ResolvesToTheAssumedSizeOnlyWithoutAHeader) {
  const std::string assumed = "assume Q0 size: 640 X 400\r\n";
  struct Case {
    const char* ipr;  // nullptr: no such file
    int width;
    int height;
    std::string console;
  };
  const Case cases[] = {
      {nullptr, 640, 400, assumed},
      {"320 200", 320, 200, ""},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    if (c.ipr != nullptr) {
      writeFile("pic.ipr", c.ipr);
    }
    CapturedConsole console;
    ImageGeometry geometry =
        resolveImageGeometry(findImageHeaders("pic.q0", kPosixRules), console.file(), kPosixRules);
    EXPECT_EQ(geometry.width, c.width) << (c.ipr ? c.ipr : "none");
    EXPECT_EQ(geometry.height, c.height) << (c.ipr ? c.ipr : "none");
    EXPECT_EQ(console.text(), c.console) << (c.ipr ? c.ipr : "none");
  }
  ScratchFolder folder;
  writeFile("pic.ipr", "0 0");
  CapturedConsole console;
  RunEnd end = runEndOf([&] {
    resolveImageGeometry(findImageHeaders("pic.q0", kPosixRules), console.file(), kPosixRules);
  });
  EXPECT_EQ(end.message, "\a error: Invalid pic.ipr\r\n");
  EXPECT_EQ(console.text(), "");
}

// The header copy after the geometry step found the input's headers.
void copyBeside(const std::string& input, const std::string& output, std::string_view extension) {
  copyHeaderFile({input, input, findImageHeaders(input, kPosixRules)}, output, extension,
                 kPosixRules);
}

TEST(CopyHeaderTest, CopiesBytesUpToTheEndMark) {
  using namespace std::string_literals;
  ScratchFolder folder;
  writeFile("in.q0", "image");
  writeFile("in.fal", "title\r\n320 200\nnote\0x\x1a after"s);
  writeFile("out.q0", "result");
  writeFile("out.ipr", "an old header, longer than the new one");
  writeFile("in.ipr", "32 20\r\n\x1a");
  for (const char* extension : {".fal", ".ipr"}) {
    copyBeside("in.q0", "out.q0", extension);
  }
  EXPECT_EQ(readFile("out.fal"), "title\r\n320 200\nnote\0x"s);
  EXPECT_EQ(readFile("out.ipr"), "32 20\r\n");
}

TEST(CopyHeaderTest, MissingOrUnwritableHeadersAreSkipped) {
  ScratchFolder folder;
  writeFile("in.q0", "image");
  writeFile("in.fal", "1 1");
  ASSERT_TRUE(makeFolder("in.ipr"));
  copyBeside("in.q0", "out.q0", ".ipr");
  copyBeside("in.q0", "nowhere/out.q0", ".fal");
  copyBeside("gone.q0", "out.q0", ".fal");
  EXPECT_FALSE(fileExists("out.ipr"));
  EXPECT_FALSE(fileExists("out.fal"));
  EXPECT_FALSE(fileExists("nowhere"));
}

// Every file of the run keeps its bytes whatever the output header leads to.
TEST(CopyHeaderTest, NeverWritesOverTheRunsOwnFiles) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  struct Case {
    const char* output;          // the output image
    const char* extension;       // the header copied
    const char* link = nullptr;  // a name made a link before the copy
    const char* target = nullptr;
    bool hardLink = false;  // else a symlink
  };
  const Case cases[] = {
      // The output header is the input's.
      {.output = "in.raw", .extension = ".fal"},
      // Links to the input image, the header being read, the other input header (a hard link
      // too) and the output image.
      {.output = "out.q0", .extension = ".fal", .link = "out.fal", .target = "in.q0"},
      {.output = "out.q0", .extension = ".fal", .link = "out.fal", .target = "in.fal"},
      {.output = "out.q0", .extension = ".fal", .link = "out.fal", .target = "in.ipr"},
      {.output = "out.q0",
       .extension = ".ipr",
       .link = "out.ipr",
       .target = "in.ipr",
       .hardLink = true},
      {.output = "out.q0", .extension = ".fal", .link = "out.fal", .target = "out.q0"},
      // An output image named like a header.
      {.output = "out.fal", .extension = ".fal"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    writeFile("in.q0", "input image");
    writeFile("in.fal", "fal header");
    writeFile("in.ipr", "ipr header");
    writeFile(c.output, "output image");
    if (c.link != nullptr) {
      bool made = c.hardLink ? makeHardLink(c.target, c.link) : makeSymlink(c.target, c.link);
      ASSERT_TRUE(made) << c.link;
    }
    copyBeside("in.q0", c.output, c.extension);
    EXPECT_EQ(readFile("in.q0"), "input image") << c.output << " " << (c.link ? c.link : "");
    EXPECT_EQ(readFile("in.fal"), "fal header") << c.output << " " << (c.link ? c.link : "");
    EXPECT_EQ(readFile("in.ipr"), "ipr header") << c.output << " " << (c.link ? c.link : "");
    EXPECT_EQ(readFile(c.output), "output image") << c.output << " " << (c.link ? c.link : "");
  }
}

TEST(CopyHeaderTest, DoesNotWriteThroughALinkToAHeaderTheInputLacks) {
  KUV_SKIP_ON_WINDOWS("symlinks need a privilege");
  ScratchFolder folder;
  writeFile("in.q0", "input image");
  writeFile("in.fal", "fal header");
  writeFile("out.q0", "output image");
  ASSERT_TRUE(makeSymlink("in.ipr", "out.fal"));
  copyBeside("in.q0", "out.q0", ".fal");
  EXPECT_FALSE(fileExists("in.ipr"));
}

// A header that holds the bytes already is left as it is (a hard link to it stays one);
// any other is replaced, the file it was linked to kept.
TEST(CopyHeaderTest, AHeaderHoldingTheBytesAlreadyStays) {
  const std::string header = "320 200\r\n";
  const std::string longHeader = "title" + std::string(5000, '.') + "\r\n320 200\r\n";
  struct Case {
    const char* what;
    std::string input;  // the input's header
    std::string old;    // the output's header before the copy
    bool stays;
  };
  const Case cases[] = {
      {"the same bytes", header, header, true},
      {"the same bytes before the end mark", header + "\x1a old", header, true},
      {"more bytes", header, header + " ", false},
      {"fewer bytes", header, "320 200", false},
      {"other bytes", header, "320 201\r\n", false},
      {"no bytes", "", "", true},
      {"a long header", longHeader, longHeader, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    writeFile("in.q0", "input image");
    writeFile("in.ipr", c.input);
    writeFile("out.q0", "output image");
    writeFile("twin", c.old);
    ASSERT_TRUE(makeHardLink("twin", "out.ipr"));
    copyBeside("in.q0", "out.q0", ".ipr");
    EXPECT_EQ(readFile("out.ipr"), c.input.substr(0, c.input.find('\x1a')));
    EXPECT_EQ(readFile("twin"), c.old);
    EXPECT_EQ(std::filesystem::equivalent(fixturePath("twin"), fixturePath("out.ipr")), c.stays);
  }
}

}  // namespace
}  // namespace kuv
