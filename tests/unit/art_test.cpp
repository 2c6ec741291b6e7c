// The fonts and pictures built from the text art in art/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "art/art_tables.h"

namespace {

const uint8_t *programGlyph(int code) { return kProgramFont + code * 14; }
const uint8_t *rom14Glyph(int code) { return kRomFont8x14 + code * 14; }

bool isBlank(const uint8_t *rows, int height) {
  for (int r = 0; r < height; ++r) {
    if (rows[r] != 0) {
      return false;
    }
  }
  return true;
}

bool inkAt(const uint8_t *rows, int row, int column) { return (rows[row] & (0x80 >> column)) != 0; }

// Every code the program puts on the screen: ASCII, the organizer's letters
// and signs, and the program's own marks (selection, separators, alarm,
// range, morning and afternoon).
std::vector<int> shownCodes() {
  std::vector<int> codes = {0x10, 0x12, 0x13, 0x8D, 0x8E, 0x8F, 0x9C, 0x9D, 0x9E, 0x9F};
  for (int c = 0x20; c <= 0x7E; ++c) {
    codes.push_back(c);
  }
  for (int c = 0xA0; c <= 0xF7; ++c) {
    codes.push_back(c);
  }
  return codes;
}

TEST(ProgramFont, EveryShownCodeHasAGlyphAndACharacter) {
  std::set<int> shown;
  for (int code : shownCodes()) {
    shown.insert(code);
    SCOPED_TRACE(code);
    EXPECT_NE(kProgramFontUnicode[code], 0u);
    if (code == 0x20) {
      EXPECT_TRUE(isBlank(programGlyph(code), 14));
    } else {
      EXPECT_FALSE(isBlank(programGlyph(code), 14));
    }
  }
  // A glyph in a code the program never shows is a glyph drawn in the wrong place.
  for (int code = 0; code < 256; ++code) {
    if (shown.count(code) == 0) {
      SCOPED_TRACE(code);
      EXPECT_TRUE(isBlank(programGlyph(code), 14));
      EXPECT_EQ(kProgramFontUnicode[code], 0u);
    }
  }
}

// The headless host reads the screen back by matching glyphs: two alike
// glyphs, or two codes read as one character, would make the text ambiguous.
TEST(ProgramFont, GlyphsAndCharactersAreAllDifferent) {
  std::map<std::vector<uint8_t>, int> glyphs;
  std::map<uint32_t, int> characters;
  for (int code : shownCodes()) {
    std::vector<uint8_t> rows(programGlyph(code), programGlyph(code) + 14);
    auto [g, newGlyph] = glyphs.emplace(rows, code);
    EXPECT_TRUE(newGlyph) << "codes " << g->second << " and " << code << " look alike";
    auto [c, newCharacter] = characters.emplace(kProgramFontUnicode[code], code);
    EXPECT_TRUE(newCharacter) << "codes " << c->second << " and " << code << " read as the same character";
  }
}

TEST(ProgramFont, RowsRunFromTheTop) {
  // The low line lies below the baseline, the circumflex above the letters.
  for (int r = 0; r < 14; ++r) {
    if (r < 11) {
      EXPECT_EQ(programGlyph('_')[r], 0) << r;
    }
    if (r > 5) {
      EXPECT_EQ(programGlyph('^')[r], 0) << r;
    }
  }
}

// The tables that turn a typed PC character 80h..FFh into an organizer code,
// one per character code setting, and the code pages they are for.
struct CodePage {
  int number;
  const char *upperHalf[8];  // UTF-8, characters 80h..FFh
};

const CodePage kCodePages[5] = {
    {437, {
             "ÇüéâäàåçêëèïîìÄÅ",  // 8x
             "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  // 9x
             "áíóúñÑªº¿⌐¬½¼¡«»",  // Ax
             "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // Bx
             "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // Cx
             "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // Dx
             "αßΓπΣσµτΦΘΩδ∞φε∩",  // Ex
             "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // Fx
         }},
    {850, {
             "ÇüéâäàåçêëèïîìÄÅ",  // 8x
             "ÉæÆôöòûùÿÖÜø£Ø×ƒ",  // 9x
             "áíóúñÑªº¿®¬½¼¡«»",  // Ax
             "░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐",  // Bx
             "└┴┬├─┼ãÃ╚╔╩╦╠═╬¤",  // Cx
             "ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀",  // Dx
             "ÓßÔÒõÕµþÞÚÛÙýÝ¯´",  // Ex
             "\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0",  // Fx
         }},
    {860, {
             "ÇüéâãàÁçêÊèÍÔìÃÂ",  // 8x
             "ÉÀÈôõòÚùÌÕÜ¢£Ù₧Ó",  // 9x
             "áíóúñÑªº¿Ò¬½¼¡«»",  // Ax
             "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // Bx
             "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // Cx
             "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // Dx
             "αßΓπΣσµτΦΘΩδ∞φε∩",  // Ex
             "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // Fx
         }},
    {863, {
             "ÇüéâÂà¶çêëèïî‗À§",  // 8x
             "ÉÈÊôËÏûù¤ÔÜ¢£ÙÛƒ",  // 9x
             "¦´óú¨¸³¯Î⌐¬½¼¾«»",  // Ax
             "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // Bx
             "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // Cx
             "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // Dx
             "αßΓπΣσµτΦΘΩδ∞φε∩",  // Ex
             "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // Fx
         }},
    {865, {
             "ÇüéâäàåçêëèïîìÄÅ",  // 8x
             "ÉæÆôöòûùÿÖÜø£Ø₧ƒ",  // 9x
             "áíóúñÑªº¿⌐¬½¼¡«¤",  // Ax
             "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // Bx
             "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // Cx
             "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // Dx
             "αßΓπΣσµτΦΘΩδ∞φε∩",  // Ex
             "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // Fx
         }},
};

const char *const kTypingTables[5] = {
    // 1 United States
    "CA D4 B1 BA D0 B5 DB DA BB D1 B6 D2 BC B7 C0 CB A1 D9 C9 BD D3 B8 BE B9 20 C3 C4 20 DD DE 20 F1 "
    "B0 B2 B3 B4 D7 C7 E5 E6 DF 20 20 EE EF AF 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 CD 20 20 20 20 ED 20 CC 20 DF 20 20 DC 20 20 20 E9 20 20 20 20 E8 20 EA 20 20 20 20 EB 20 20",
    // 2 Multilingual
    "CA D4 B1 BA D0 B5 DB DA BB D1 B6 D2 BC B7 C0 CB A1 D9 C9 BD D3 B8 BE B9 20 C3 C4 20 DD 20 E7 F1 "
    "B0 B2 B3 B4 D7 C7 E5 E6 DF 20 20 EE EF AF 20 20 20 20 20 20 20 A0 AA A5 20 20 20 20 20 20 DE 20 "
    "20 20 20 20 20 20 D5 C5 20 20 20 20 20 20 20 20 20 20 CB C1 A6 20 A2 AC C2 20 20 20 20 7C A7 20 "
    "A3 CD AD A8 D6 C6 ED 20 20 A4 AE A9 20 20 20 E1 20 E9 3D F0 CE CF E8 20 EA E0 20 20 EC EB 20 20",
    // 3 Portugal
    "CA D4 B1 BA D5 B5 A0 DA BB AB B6 A7 AD B7 C5 AA A1 A5 A6 BD D6 B8 A4 B9 A7 C6 C4 20 DD A9 20 A3 "
    "B0 B2 B3 B4 D7 C7 E5 E6 BF A8 20 EE EF AF 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 CD 20 20 20 20 ED 20 CC 20 DF 20 20 DC 20 20 20 E9 20 20 20 20 E8 20 EA 20 20 20 20 EB 20 20",
    // 4 Canada-French
    "CA D4 B1 BA AA B5 CE DA BB D1 B6 D2 BC 3D A5 CF A1 A6 AB BD C1 C2 BE B4 20 AD C4 20 DD A9 AE F1 "
    "7C E1 B3 B4 E0 20 EC 20 AC 20 20 EE EF F0 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 CD 20 20 20 20 ED 20 CC 20 DF 20 20 DC 20 20 20 E9 20 20 20 20 E8 20 EA 20 20 20 20 EB 20 20",
    // 5 Norway
    "CA D4 B1 BA D0 B5 DB DA BB D1 B6 D2 BC B7 C0 CB A1 D9 C9 BD D3 B8 BE B4 20 C3 C4 20 DD 20 20 F1 "
    "B0 B2 B3 B4 D7 C7 E5 E6 DF 20 20 EE EF AF 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 CD 20 20 20 20 ED 20 CC 20 DF 20 20 DC 20 20 20 E9 20 20 20 20 E8 20 EA 20 20 20 20 EB 20 20",
};

// Where a typing table gives a letter other than the one typed, the font
// keeps the organizer's letter: the same codes reach the printer and the
// serial line as that letter.
struct Approximation {
  int setting, pcChar;
  const char *why;
};
const Approximation kApproximations[] = {
    {1, 0xE8, "capital phi typed as O with stroke"}, {1, 0xED, "small phi typed as o with stroke"},
    {3, 0xE8, "capital phi typed as O with stroke"}, {3, 0xED, "small phi typed as o with stroke"},
    {4, 0xE8, "capital phi typed as O with stroke"}, {4, 0xED, "small phi typed as o with stroke"},
    {5, 0xE8, "capital phi typed as O with stroke"}, {5, 0xED, "small phi typed as o with stroke"},
    {3, 0x8B, "I acute typed as I grave"},           {4, 0x97, "u grave typed as u acute"},
    {5, 0x97, "u grave typed as u acute"},           {1, 0xA8, "the table gives omega for the inverted ?"},
    {2, 0xA8, "the table gives omega for the inverted ?"},
    {5, 0xA8, "the table gives omega for the inverted ?"},
    {2, 0xD2, "the table gives A ring for E circumflex"},
    {2, 0xF5, "the table gives the cent sign for the section sign"},
    {4, 0x8F, "the table gives the cent sign for the section sign"},
};

std::vector<uint32_t> decodeUtf8(const std::string &text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

TEST(ProgramFont, ReadsBackWhatWasTyped) {
  std::set<std::pair<int, int>> approximations;
  for (const Approximation &a : kApproximations) {
    approximations.insert({a.setting, a.pcChar});
  }
  int checked = 0;
  for (int setting = 1; setting <= 5; ++setting) {
    std::vector<uint32_t> page;
    for (const char *row : kCodePages[setting - 1].upperHalf) {
      for (uint32_t c : decodeUtf8(row)) {
        page.push_back(c);
      }
    }
    ASSERT_EQ(page.size(), 128u) << "code page " << kCodePages[setting - 1].number;
    std::istringstream table(kTypingTables[setting - 1]);
    for (int i = 0; i < 128; ++i) {
      unsigned code = 0;
      ASSERT_TRUE(table >> std::hex >> code);
      if (code < 0xA0) {
        continue;  // a space for a character the organizer lacks, or a plain ASCII stand-in
      }
      int pcChar = 0x80 + i;
      bool approximated = approximations.count({setting, pcChar}) != 0;
      SCOPED_TRACE("setting " + std::to_string(setting) + ", PC character " + std::to_string(pcChar));
      if (approximated) {
        // Keeps the list honest: an entry that agrees no longer needs to be here.
        EXPECT_NE(kProgramFontUnicode[code], page[i]);
      } else {
        EXPECT_EQ(kProgramFontUnicode[code], page[i]) << "organizer code " << code;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 200);
}

TEST(RomFont8x14, ShowsAsciiAndTheTitleBoxFrame) {
  for (int code = 0x21; code <= 0x7E; ++code) {
    EXPECT_FALSE(isBlank(rom14Glyph(code), 14)) << code;
    EXPECT_EQ(kRomFont8x14Unicode[code], static_cast<uint32_t>(code));
  }
  const std::pair<int, uint32_t> frame[] = {{0xC9, 0x2554}, {0xCD, 0x2550}, {0xBB, 0x2557},
                                            {0xBA, 0x2551}, {0xC8, 0x255A}, {0xBC, 0x255D}};
  std::set<std::vector<uint8_t>> seen;
  for (auto [code, unicode] : frame) {
    EXPECT_EQ(kRomFont8x14Unicode[code], unicode) << code;
    EXPECT_TRUE(seen.emplace(rom14Glyph(code), rom14Glyph(code) + 14).second) << code;
  }
}

// The frame of the title box is drawn cell by cell; its double lines must run
// on from one cell into the next without a gap or a step.
TEST(RomFont8x14, FramePiecesJoin) {
  auto rightEdge = [](int code) {
    std::set<int> rows;
    for (int r = 0; r < 14; ++r) {
      if (inkAt(rom14Glyph(code), r, 7)) {
        rows.insert(r);
      }
    }
    return rows;
  };
  auto leftEdge = [](int code) {
    std::set<int> rows;
    for (int r = 0; r < 14; ++r) {
      if (inkAt(rom14Glyph(code), r, 0)) {
        rows.insert(r);
      }
    }
    return rows;
  };
  auto edgeColumns = [](int code, int row) {
    std::set<int> columns;
    for (int x = 0; x < 8; ++x) {
      if (inkAt(rom14Glyph(code), row, x)) {
        columns.insert(x);
      }
    }
    return columns;
  };
  const std::pair<int, int> sideBySide[] = {{0xC9, 0xCD}, {0xCD, 0xCD}, {0xCD, 0xBB}, {0xC8, 0xCD}, {0xCD, 0xBC}};
  for (auto [left, right] : sideBySide) {
    EXPECT_FALSE(rightEdge(left).empty()) << left;
    EXPECT_EQ(rightEdge(left), leftEdge(right)) << left << " beside " << right;
  }
  const std::pair<int, int> stacked[] = {{0xC9, 0xBA}, {0xBB, 0xBA}, {0xBA, 0xBA}, {0xBA, 0xC8}, {0xBA, 0xBC}};
  for (auto [upper, lower] : stacked) {
    EXPECT_FALSE(edgeColumns(upper, 13).empty()) << upper;
    EXPECT_EQ(edgeColumns(upper, 13), edgeColumns(lower, 0)) << upper << " above " << lower;
  }
}

TEST(RomFont8x8, DrawsTheIconLabels) {
  std::set<std::vector<uint8_t>> seen;
  for (int code = 0x21; code <= 0x7E; ++code) {
    const uint8_t *glyph = kRomFont8x8 + code * 8;
    EXPECT_FALSE(isBlank(glyph, 8)) << code;
    EXPECT_TRUE(seen.emplace(glyph, glyph + 8).second) << code;
  }
  // The bottom row is free under capitals, so labels stacked in two lines
  // keep a gap between them.
  for (char c : std::string("TELBUSI.CARDMOHNR")) {
    EXPECT_EQ(kRomFont8x8[c * 8 + 7], 0) << c;
  }
}

// The text art, read back independently of the generator: the pictures'
// rows as written (top first), to check the sizes and the bottom-up order.
std::map<std::string, std::vector<std::string>> readPictureArt() {
  std::ifstream in(std::string(PQD_SOURCE_DIR) + "/art/pictures.txt");
  std::map<std::string, std::vector<std::string>> art;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, name;
    int width = 0;
    int height = 0;
    if (words >> kind >> name >> width >> height && (kind == "mono" || kind == "colour")) {
      std::vector<std::string> rows(height);
      for (std::string &row : rows) {
        std::getline(in, row);
      }
      art[name] = rows;
    }
  }
  return art;
}

TEST(Pictures, SizesAndRowsMatchTheArt) {
  auto art = readPictureArt();
  struct Case {
    const char *name;
    const MonoPicture &picture;
    int width, height;
  };
  const Case cases[] = {{"telephone", kPictureTelephone, 32, 26}, {"memo", kPictureMemo, 32, 29},
                        {"schedule", kPictureSchedule, 32, 29},   {"calendar", kPictureCalendar, 40, 25},
                        {"secret", kPictureSecret, 40, 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.picture.width, c.width);
    ASSERT_EQ(c.picture.height, c.height);
    ASSERT_EQ(c.picture.bytesPerRow, c.width / 8);
    ASSERT_EQ(art[c.name].size(), static_cast<size_t>(c.height));
    int set = 0;
    for (int row = 0; row < c.height; ++row) {
      const uint8_t *bits = c.picture.bits + row * c.picture.bytesPerRow;
      const std::string &text = art[c.name][c.height - 1 - row];  // stored from the bottom up
      for (int x = 0; x < c.width; ++x) {
        bool on = (bits[x / 8] & (0x80 >> (x % 8))) != 0;
        EXPECT_EQ(on, text[x] == '#') << "row " << row << " x " << x;
        set += on ? 1 : 0;
      }
    }
    EXPECT_GT(set, c.width * c.height / 8);
    EXPECT_LT(set, c.width * c.height * 7 / 8);
  }
  ASSERT_EQ(kPictureEsc.width, 36);
  ASSERT_EQ(kPictureEsc.height, 20);
  ASSERT_EQ(art["esc"].size(), 20u);
  std::map<int, int> colours;
  for (int row = 0; row < 20; ++row) {
    for (int x = 0; x < 36; ++x) {
      int colour = kPictureEsc.pixels[row * 36 + x];
      ++colours[colour];
      EXPECT_EQ(colour, std::stoi(std::string(1, art["esc"][19 - row][x]), nullptr, 16));
    }
  }
  // Only letters in white and the grey that the mode strip swaps for the
  // icon's background.
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_GT(colours[1], 100);
  EXPECT_GT(colours[8], 300);
}

// A broken glyph must stop the build with the file and line at fault.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    artgen = std::filesystem::path(PQDINST_PATH).parent_path() / "artgen";
    if (!std::filesystem::exists(artgen)) {
      GTEST_SKIP() << "artgen not found beside pqdinst";
    }
    // A directory of its own: a name made from the test alone is the same in
    // every run of the suite on the machine (the seed is 0 unless shuffled),
    // and one run's clean-up would delete another's files under it.
    std::string pattern = (std::filesystem::temp_directory_path() / "pqd_artgen_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    if (!dir.empty()) {
      std::filesystem::remove_all(dir);
    }
  }
  // Runs artgen on the given font text together with the real pictures;
  // returns its exit status and leaves its messages in `messages`.
  int run(const std::string &fontText) {
    std::ofstream(dir / "font.txt") << fontText;
    std::string command = "'" + artgen.string() + "' '" + (dir / "out.cpp").string() + "' '" +
                          (dir / "font.txt").string() + "' '" + PQD_SOURCE_DIR + "/art/pictures.txt' 2> '" +
                          (dir / "messages").string() + "'";
    int status = std::system(command.c_str());
    std::ifstream in(dir / "messages");
    std::stringstream text;
    text << in.rdbuf();
    messages = text.str();
    return status;
  }
  std::filesystem::path artgen, dir;
  std::string messages;
};

std::string artRows(int count, const std::string &row = "..##....") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += row + "\n";
  }
  return text;
}

std::string glyphBlock(const std::string &heading, int count) { return heading + "\n" + artRows(count); }

TEST_F(Generator, AcceptsAWellFormedFont) {
  EXPECT_EQ(run("; a comment\nfont program\n" + glyphBlock("glyph 0x41 U+0041 A", 14) + "\nfont rom8x8\n" +
                glyphBlock("glyph 0x41 U+0041 A", 8)),
            0)
      << messages;
  EXPECT_TRUE(std::filesystem::exists(dir / "out.cpp"));
}

TEST_F(Generator, RejectsMalformedBlocks) {
  const std::string font = "font program\n";  // line 1
  struct Case {
    std::string text;
    std::string message;  // must name the file and line
  };
  const Case cases[] = {
      {font + glyphBlock("glyph 0x41 U+0041 A", 13) + glyphBlock("glyph 0x42 U+0042 B", 14), "font.txt:16:"},
      {font + glyphBlock("glyph 0x41 U+0041 A", 12), "font.txt:14:"},
      {font + "glyph 0x41 U+0041 A\n" + artRows(1, "..##.....") + artRows(13), "font.txt:3:"},
      {font + "glyph 0x41 U+0041 A\n" + artRows(1, "..##..x.") + artRows(13), "font.txt:3:"},
      {font + "glyph 0x41 U+0041 A\n" + artRows(5) + "\n" + artRows(9), "font.txt:8:"},
      {font + glyphBlock("glyph 0x41 U+0041 A", 14) + glyphBlock("glyph 0x41 U+0041 A", 14), "font.txt:17:"},
      {font + glyphBlock("glyph 0x141 U+0041 A", 14), "font.txt:2:"},
      {font + glyphBlock("glyph 65 U+0041 A", 14), "font.txt:2:"},
      {font + glyphBlock("glyph 0x41 A", 14), "font.txt:2:"},
      {glyphBlock("glyph 0x41 U+0041 A", 14), "font.txt:1:"},
      {"font fancy\n", "font.txt:1:"},
      {font + "glyf 0x41 U+0041 A\n", "font.txt:2:"},
      {"font rom8x8\n" + glyphBlock("glyph 0x80 U+00C7 C-cedilla", 8), "font.txt:2:"},
      {"mono telephone 32 25\n" + artRows(25, std::string(32, '.')), "font.txt:1:"},
      {"mono phone 32 26\n" + artRows(26, std::string(32, '.')), "font.txt:1:"},
      {"colour esc 36 20\n" + artRows(20, std::string(36, '#')), "font.txt:2:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_NE(run(c.text), 0);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp"));
  }
}

}  // namespace
