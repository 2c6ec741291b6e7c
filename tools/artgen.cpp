// artgen OUTPUT.cpp ART.txt...
//
// Turns the text-art fonts and pictures of art/ into the tables declared in
// art/art_tables.h.  The art is the source: a glyph is mended in the .txt file
// and the build regenerates the tables.  Anything malformed stops the build
// with "file:line: message", so a broken glyph can never ship silently.
//
// Text-art syntax (the same in every file):
//   ; comment                      (also blank lines; both are ignored)
//   font program|rom8x14|rom8x8    the glyph blocks that follow belong to this font
//   glyph 0xCC U+XXXX name...      a glyph: then one row per line, top row first
//   mono NAME WIDTH HEIGHT         a 1-bit picture: rows of '#' (set) and '.' (clear)
//   colour NAME WIDTH HEIGHT       a colour picture: one hex digit 0-9/a-f per pixel
// Glyph rows are 8 characters of '#' and '.'; a font's glyph height is 14 (8 for
// rom8x8).  U+0000 means the glyph shows no character.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Font {
  const char *name;    // as written after "font"
  const char *symbol;  // table in art_tables.h
  const char *unicodeSymbol;  // nullptr when the font has no Unicode table
  int glyphs, height;
  std::vector<uint8_t> bits;
  std::vector<uint32_t> unicode;
  std::vector<bool> defined;
};

struct Picture {
  const char *name;
  const char *symbol;
  bool colour;
  int width, height;
  bool defined;
  std::vector<uint8_t> pixels;  // one value per pixel, top row first
};

struct Generator {
  std::vector<Font> fonts;
  std::vector<Picture> pictures;
  int errors = 0;
};

Generator gen;

void initGenerator() {
  gen.fonts = {
      {"program", "kProgramFont", "kProgramFontUnicode", 256, 14, {}, {}, {}},
      {"rom8x14", "kRomFont8x14", "kRomFont8x14Unicode", 256, 14, {}, {}, {}},
      {"rom8x8", "kRomFont8x8", nullptr, 128, 8, {}, {}, {}},
  };
  for (Font &font : gen.fonts) {
    font.bits.assign(static_cast<size_t>(font.glyphs) * font.height, 0);
    font.unicode.assign(font.glyphs, 0);
    font.defined.assign(font.glyphs, false);
  }
  // Sizes are fixed by the screen layout of the mode strip; a picture drawn
  // to another size would overlap its neighbours, so it is refused here.
  gen.pictures = {
      {"telephone", "kPictureTelephone", false, 32, 26, false, {}},
      {"memo", "kPictureMemo", false, 32, 29, false, {}},
      {"schedule", "kPictureSchedule", false, 32, 29, false, {}},
      {"calendar", "kPictureCalendar", false, 40, 25, false, {}},
      {"secret", "kPictureSecret", false, 40, 20, false, {}},
      {"esc", "kPictureEsc", true, 36, 20, false, {}},
  };
  gen.errors = 0;
}

void fail(const std::string &file, int line, const std::string &message) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, message.c_str());
  ++gen.errors;
}

std::vector<std::string> splitWords(const std::string &text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    if (i > start) {
      words.push_back(text.substr(start, i - start));
    }
  }
  return words;
}

bool parseNumber(const std::string &text, int base, long &value) {
  if (text.empty()) {
    return false;
  }
  char *end = nullptr;
  value = std::strtol(text.c_str(), &end, base);
  return *end == '\0';
}

std::string trimRight(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.pop_back();
  }
  return text;
}

bool isSkipped(const std::string &line) {
  size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) {
    ++i;
  }
  return i == line.size() || line[i] == ';';
}

struct Reader {
  std::string file;
  std::vector<std::string> lines;
  size_t next = 0;  // index of the next line to read
};

// Reads the rows of a block into `rows`; reports a short block at the line
// where the next block (or the end of the file) came too early.
bool readRows(Reader &reader, int count, std::vector<std::string> &rows, int &firstLine) {
  rows.clear();
  firstLine = static_cast<int>(reader.next) + 1;
  while (static_cast<int>(rows.size()) < count) {
    if (reader.next >= reader.lines.size()) {
      fail(reader.file, static_cast<int>(reader.next), "the file ends after " + std::to_string(rows.size()) +
                                                         " of " + std::to_string(count) + " rows");
      return false;
    }
    std::string line = trimRight(reader.lines[reader.next]);
    if (line.empty()) {
      fail(reader.file, static_cast<int>(reader.next) + 1,
           "blank line inside a block (" + std::to_string(rows.size()) + " of " + std::to_string(count) +
               " rows read)");
      return false;
    }
    std::vector<std::string> words = splitWords(line);
    if (words[0] == "glyph" || words[0] == "font" || words[0] == "mono" || words[0] == "colour") {
      fail(reader.file, static_cast<int>(reader.next) + 1,
           "the block above has only " + std::to_string(rows.size()) + " of " + std::to_string(count) + " rows");
      return false;
    }
    rows.push_back(line);
    ++reader.next;
  }
  return true;
}

bool checkRow(const Reader &reader, int line, const std::string &row, int width, bool colour) {
  if (static_cast<int>(row.size()) != width) {
    fail(reader.file, line,
         "row is " + std::to_string(row.size()) + " characters wide, expected " + std::to_string(width));
    return false;
  }
  for (char c : row) {
    bool good = colour ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c == '#' || c == '.');
    if (!good) {
      fail(reader.file, line,
           std::string("unexpected character '") + c + "' (expected " + (colour ? "a hex digit" : "'#' or '.'") +
               ")");
      return false;
    }
  }
  return true;
}

void readGlyph(Reader &reader, Font *font, const std::vector<std::string> &words, int headLine) {
  if (font == nullptr) {
    fail(reader.file, headLine, "glyph before any \"font\" line");
    return;
  }
  long code = 0;
  long unicode = 0;
  if (words.size() < 3 || words[1].rfind("0x", 0) != 0 || !parseNumber(words[1].substr(2), 16, code)) {
    fail(reader.file, headLine, "expected \"glyph 0xCODE U+XXXX name\"");
    return;
  }
  if (words[2].rfind("U+", 0) != 0 || !parseNumber(words[2].substr(2), 16, unicode) || unicode < 0 ||
      unicode > 0x10FFFF) {
    fail(reader.file, headLine, "expected a character as U+XXXX after the code");
    return;
  }
  if (code < 0 || code >= font->glyphs) {
    fail(reader.file, headLine, "code " + words[1] + " is outside font " + font->name);
    return;
  }
  if (font->defined[code]) {
    fail(reader.file, headLine, "glyph " + words[1] + " of font " + font->name + " is defined twice");
    return;
  }
  std::vector<std::string> rows;
  int firstLine = 0;
  if (!readRows(reader, font->height, rows, firstLine)) {
    return;
  }
  for (int r = 0; r < font->height; ++r) {
    if (!checkRow(reader, firstLine + r, rows[r], 8, false)) {
      return;
    }
    uint8_t byte = 0;
    for (int x = 0; x < 8; ++x) {
      if (rows[r][x] == '#') {
        byte |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    font->bits[static_cast<size_t>(code) * font->height + r] = byte;
  }
  font->unicode[code] = static_cast<uint32_t>(unicode);
  font->defined[code] = true;
}

void readPicture(Reader &reader, const std::vector<std::string> &words, int headLine) {
  bool colour = words[0] == "colour";
  long width = 0;
  long height = 0;
  if (words.size() != 4 || !parseNumber(words[2], 10, width) || !parseNumber(words[3], 10, height)) {
    fail(reader.file, headLine, "expected \"" + words[0] + " NAME WIDTH HEIGHT\"");
    return;
  }
  Picture *picture = nullptr;
  for (Picture &p : gen.pictures) {
    if (words[1] == p.name) {
      picture = &p;
    }
  }
  if (picture == nullptr) {
    fail(reader.file, headLine, "unknown picture \"" + words[1] + "\"");
    return;
  }
  if (picture->colour != colour) {
    fail(reader.file, headLine, "picture " + words[1] + " must be a " + (picture->colour ? "colour" : "mono") +
                                    " picture");
    return;
  }
  if (width != picture->width || height != picture->height) {
    fail(reader.file, headLine, "picture " + words[1] + " must be " + std::to_string(picture->width) + " x " +
                                    std::to_string(picture->height));
    return;
  }
  if (picture->defined) {
    fail(reader.file, headLine, "picture " + words[1] + " is defined twice");
    return;
  }
  std::vector<std::string> rows;
  int firstLine = 0;
  if (!readRows(reader, picture->height, rows, firstLine)) {
    return;
  }
  picture->pixels.clear();
  for (int r = 0; r < picture->height; ++r) {
    if (!checkRow(reader, firstLine + r, rows[r], picture->width, colour)) {
      return;
    }
    for (char c : rows[r]) {
      if (colour) {
        picture->pixels.push_back(static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
      } else {
        picture->pixels.push_back(c == '#' ? 1 : 0);
      }
    }
  }
  picture->defined = true;
}

void readArtFile(const std::string &path) {
  Reader reader;
  reader.file = path;
  std::ifstream in(path);
  if (!in) {
    fail(path, 0, "cannot open the file");
    return;
  }
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    reader.lines.push_back(line);
  }
  Font *font = nullptr;
  while (reader.next < reader.lines.size()) {
    int headLine = static_cast<int>(reader.next) + 1;
    const std::string &line = reader.lines[reader.next++];
    if (isSkipped(line)) {
      continue;
    }
    std::vector<std::string> words = splitWords(line);
    if (words[0] == "font") {
      font = nullptr;
      for (Font &f : gen.fonts) {
        if (words.size() == 2 && words[1] == f.name) {
          font = &f;
        }
      }
      if (font == nullptr) {
        fail(path, headLine, "expected \"font program\", \"font rom8x14\" or \"font rom8x8\"");
      }
    } else if (words[0] == "glyph") {
      readGlyph(reader, font, words, headLine);
    } else if (words[0] == "mono" || words[0] == "colour") {
      readPicture(reader, words, headLine);
    } else {
      fail(path, headLine, "expected a block heading (font, glyph, mono or colour), found \"" + words[0] + "\"");
    }
    if (gen.errors > 20) {
      return;  // one real fault tends to cascade; the first lines say enough
    }
  }
}

void writeBytes(std::FILE *out, const std::vector<uint8_t> &bytes, int perLine) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::fprintf(out, "%s0x%02X,", i % perLine == 0 ? "\n  " : " ", bytes[i]);
  }
  std::fprintf(out, "\n");
}

int writeTables(const std::string &path) {
  std::FILE *out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "%s: cannot create the file\n", path.c_str());
    return -1;
  }
  std::fprintf(out, "// Generated by tools/artgen from the text art in art/.  Do not edit:\n"
                    "// mend the .txt files instead.\n"
                    "#include \"art/art_tables.h\"\n");
  for (const Font &font : gen.fonts) {
    std::fprintf(out, "\nconst uint8_t %s[%d * %d] = {", font.symbol, font.glyphs, font.height);
    writeBytes(out, font.bits, font.height);
    std::fprintf(out, "};\n");
    if (font.unicodeSymbol != nullptr) {
      std::fprintf(out, "\nconst uint32_t %s[%d] = {", font.unicodeSymbol, font.glyphs);
      for (int i = 0; i < font.glyphs; ++i) {
        std::fprintf(out, "%s0x%04X,", i % 8 == 0 ? "\n  " : " ", font.unicode[i]);
      }
      std::fprintf(out, "\n};\n");
    }
  }
  for (const Picture &picture : gen.pictures) {
    std::vector<uint8_t> bytes;
    if (picture.colour) {
      for (int r = picture.height - 1; r >= 0; --r) {
        for (int x = 0; x < picture.width; ++x) {
          bytes.push_back(picture.pixels[static_cast<size_t>(r) * picture.width + x]);
        }
      }
      std::fprintf(out, "\nstatic const uint8_t %sPixels[] = {", picture.symbol);
      writeBytes(out, bytes, picture.width);
      std::fprintf(out, "};\nconst ColourPicture %s = {%d, %d, %sPixels};\n", picture.symbol, picture.width,
                   picture.height, picture.symbol);
    } else {
      int bytesPerRow = (picture.width + 7) / 8;
      for (int r = picture.height - 1; r >= 0; --r) {
        for (int b = 0; b < bytesPerRow; ++b) {
          uint8_t byte = 0;
          for (int bit = 0; bit < 8 && b * 8 + bit < picture.width; ++bit) {
            if (picture.pixels[static_cast<size_t>(r) * picture.width + b * 8 + bit] != 0) {
              byte |= static_cast<uint8_t>(0x80 >> bit);
            }
          }
          bytes.push_back(byte);
        }
      }
      std::fprintf(out, "\nstatic const uint8_t %sBits[] = {", picture.symbol);
      writeBytes(out, bytes, bytesPerRow);
      std::fprintf(out, "};\nconst MonoPicture %s = {%d, %d, %d, %sBits};\n", picture.symbol, picture.width,
                   picture.height, bytesPerRow, picture.symbol);
    }
  }
  bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: write failed\n", path.c_str());
    std::remove(path.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: artgen OUTPUT.cpp ART.txt...\n");
    return 2;
  }
  initGenerator();
  for (int i = 2; i < argc; ++i) {
    readArtFile(argv[i]);
  }
  for (const Picture &picture : gen.pictures) {
    if (!picture.defined) {
      std::fprintf(stderr, "artgen: picture \"%s\" is in none of the art files\n", picture.name);
      ++gen.errors;
    }
  }
  if (gen.errors > 0) {
    // No output at all, so that a stale table from an earlier run cannot
    // hide the fault from the next build.
    std::remove(argv[1]);
    return 1;
  }
  return writeTables(argv[1]) == 0 ? 0 : 1;
}
