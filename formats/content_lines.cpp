/*
 * Writes and reads the line syntax of vCard and iCalendar. On the way in, readContentLines lets
 * unfoldContentLines join the physical lines and parseLine cut each logical line through
 * splitContentLine, then decodes quoted-printable and brings the value to UTF-8. The value is
 * still backslash-escaped at that point, so it goes on to unescapeText, or to splitComponents if
 * it is structured, but not to both. On the way out, escapeText and parameterValue prepare the
 * pieces and appendFolded folds the finished line. The functions share no state.
 */
#include "formats/content_lines.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>

#include "store/organizer_charset.h"

namespace {

// Counted without the CR LF but with the space that opens a continuation line.
constexpr size_t kFoldWidth = 75;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An equals sign without two hex digits behind it is kept as text, unless it is the last
// character. "=C3=A9" gives the bytes 0xC3 (12 * 16 + 3 = 195) and 0xA9; which character they make
// is settled later by the charset.
std::string decodeQuotedPrintable(const std::string &value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
      i += 2;
    } else if (value[i] == '=' && i + 1 == value.size()) {
      break;  // a soft line break left at the very end
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// Splits at `separator` outside double quotes.
std::vector<std::string> splitOutsideQuotes(const std::string &text, char separator) {
  // Starting with one part means that even an empty text gives one empty string, so the first part
  // can be used unchecked. Quotes stay in the parts for unquote to remove.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      parts.back().push_back(c);
    } else if (c == separator && !quoted) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

std::string unquote(const std::string &text) {
  std::string value = text;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  // RFC 6868: ^' a quote, ^n a line break, ^^ a caret.
  std::string out;
  // A caret pair is used up whole, so ^^n comes out as ^n and not as a caret and a line break. A
  // caret before any other character, or at the end, stays.
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '^' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == '\'' || next == 'n' || next == 'N' || next == '^') {
        out.push_back(next == '\'' ? '"' : next == '^' ? '^' : '\n');
        ++i;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

ContentLine parseLine(const std::string &logical, int lineNumber) {
  ContentLine line;
  line.lineNumber = lineNumber;
  ContentLineParts parts;
  if (!splitContentLine(logical, &parts)) {
    return line;
  }
  line.group = std::move(parts.group);
  line.name = std::move(parts.name);
  line.value = std::move(parts.value);
  for (const std::string &written : parts.parameters) {
    ContentParameter parameter;
    const size_t equals = written.find('=');
    if (equals == std::string::npos) {
      // vCard 2.1 lets a TYPE, an ENCODING or a CHARSET stand alone.
      const std::string bare = upperAscii(written);
      // These words get the name ENCODING because readContentLines looks for that name when it
      // decides how to decode the value.
      if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT") {
        parameter.name = "ENCODING";
      } else {
        parameter.name = "TYPE";
      }
      parameter.values.push_back(written);
    } else {
      parameter.name = upperAscii(written.substr(0, equals));
      // Split before unquoting, because a comma inside quotes belongs to the value: "a,b",c gives
      // the two values a,b and c.
      for (const std::string &value : splitOutsideQuotes(written.substr(equals + 1), ',')) {
        parameter.values.push_back(unquote(value));
      }
    }
    line.parameters.push_back(parameter);
  }
  return line;
}

bool isQuotedPrintable(const std::string &logical) {
  // Looked at before the line is parsed, to know whether soft line breaks
  // continue it.
  const size_t colon = logical.find(':');
  // Only the part before the colon counts, so the words may appear in a value without effect. With
  // no colon, the whole text is searched.
  const std::string head = upperAscii(logical.substr(0, colon));
  return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

}  // namespace

std::string escapeText(const std::string &utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  // Each character is looked at once, so the backslashes added here are not escaped again. a;b
  // becomes a\;b, which unescapeText turns back.
  for (char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string parameterValue(const std::string &utf8) {
  std::string escaped;
  bool needsQuotes = false;
  for (char c : utf8) {
    if (c == '"') {
      escaped += "^'";
    } else if (c == '\n') {
      escaped += "^n";
    } else if (c == '^') {
      escaped += "^^";
    } else {
      // A double quote never gets here, having become ^' above, so nothing inside can end the
      // enclosing quotes early.
      needsQuotes = needsQuotes || c == ';' || c == ':' || c == ',' || c == ' ';
      escaped.push_back(c);
    }
  }
  return needsQuotes ? "\"" + escaped + "\"" : escaped;
}

std::string foldLine(const std::string &line) {
  std::string out;
  out.reserve(line.size() + line.size() / 64 * 3);
  size_t width = 0;  // octets on the physical line so far, its leading space included
  for (size_t i = 0; i < line.size();) {
    // The length a UTF-8 lead byte gives, so that a character stays whole;
    // a stray byte counts for one.
    const unsigned char c = static_cast<unsigned char>(line[i]);
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A character cut off at the end of the text claims more bytes than are left.
    length = std::min(length, line.size() - i);
    // Tested before appending, so exactly 75 octets still fit. 80 ASCII letters give one line of
    // 75 and one of a space and 5 letters; a two-byte character at width 74 would reach 76 and
    // moves whole to the next line.
    if (width + length > kFoldWidth) {
      out += "\r\n ";
      width = 1;
    }
    out.append(line, i, length);
    width += length;
    i += length;
  }
  return out;
}

void appendFolded(std::string *out, const std::string &line) {
  out->append(foldLine(line));
  out->append("\r\n");
}

std::vector<UnfoldedLine> unfoldContentLines(const std::string &input) {
  std::vector<std::string> physical;
  size_t at = 0;
  if (input.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    at = 3;
  }
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) {
      end = input.size();
    }
    size_t stop = end;
    if (stop > at && input[stop - 1] == '\r') {
      --stop;
    }
    // Empty lines are kept in this list, because the line numbers below are taken from the index.
    physical.push_back(input.substr(at, stop - at));
    at = end + 1;
  }
  std::vector<UnfoldedLine> lines;
  for (size_t i = 0; i < physical.size();) {
    UnfoldedLine line;
    line.lineNumber = static_cast<int>(i + 1);
    line.raw = physical[i];
    line.text = physical[i++];
    for (;;) {
      if (i < physical.size() && !physical[i].empty() && (physical[i][0] == ' ' || physical[i][0] == '\t')) {
        // Exactly one blank is taken off, the one that marks the fold; further blanks belong to
        // the text.
        line.text += physical[i].substr(1);
      } else if (i < physical.size() && !line.text.empty() && line.text.back() == '=' &&
                 isQuotedPrintable(line.text)) {
        // The encoding was checked along with the equals sign because base64 data may also end in
        // one, as padding, and must not swallow the next line.
        line.text.pop_back();  // a soft line break
        line.text += physical[i];
      } else {
        break;
      }
      line.raw += "\r\n" + physical[i++];
    }
    if (line.text.find_first_not_of(" \t") == std::string::npos) {
      continue;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string upperAscii(const std::string &text) {
  std::string out = text;
  for (char &c : out) {
    // toupper is undefined for negative values, which bytes from 0x80 up have where char is
    // signed.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool splitContentLine(const std::string &logical, ContentLineParts *parts) {
  // The name and parameters end at the first colon outside quotes.
  size_t colon = std::string::npos;
  bool quoted = false;
  for (size_t i = 0; i < logical.size(); ++i) {
    if (logical[i] == '"') {
      quoted = !quoted;
    } else if (logical[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) {
    return false;
  }
  parts->value = logical.substr(colon + 1);
  // "item1.tel;cell:123" gives the group "item1", the name "TEL", the one parameter "cell" and the
  // value "123". The dot is looked for in the first piece only, so a dot in a parameter makes no
  // group.
  std::vector<std::string> cut = splitOutsideQuotes(logical.substr(0, colon), ';');
  std::string name = cut[0];
  const size_t dot = name.find('.');
  parts->group.clear();
  if (dot != std::string::npos) {
    parts->group = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  parts->name = upperAscii(name);
  parts->parameters.assign(std::make_move_iterator(cut.begin() + 1), std::make_move_iterator(cut.end()));
  return true;
}

std::vector<ContentLine> readContentLines(const std::string &input) {
  std::vector<ContentLine> lines;
  for (const UnfoldedLine &unfolded : unfoldContentLines(input)) {
    ContentLine line = parseLine(unfolded.text, unfolded.lineNumber);
    // Only noted in the loop and used after it: CHARSET may stand before or after ENCODING, and it
    // describes the bytes that come out of quoted-printable, not the encoded text.
    std::string charset;
    for (const ContentParameter &parameter : line.parameters) {
      for (const std::string &value : parameter.values) {
        const std::string v = upperAscii(value);
        if (parameter.name == "ENCODING" && v == "QUOTED-PRINTABLE") {
          line.value = decodeQuotedPrintable(line.value);
        } else if (parameter.name == "ENCODING" && (v == "BASE64" || v == "B")) {
          line.binary = true;
        } else if (parameter.name == "CHARSET") {
          charset = value;
        }
      }
    }
    if (!line.binary) {
      std::string utf8;
      // A charset that iconv does not know or cannot apply falls through to the UTF-8 check, and
      // so does a value wrongly declared as UTF-8.
      if (!charset.empty() && upperAscii(charset) != "UTF-8" && convertToUtf8(line.value, charset, &utf8)) {
        line.value = utf8;
      } else if (!isValidUtf8(line.value)) {
        // Old phones wrote their own code page without saying so.
        if (convertToUtf8(line.value, "WINDOWS-1252", &utf8) || convertToUtf8(line.value, "ISO-8859-1", &utf8)) {
          // ISO-8859-1 is the second choice because it has a character for each byte value. Should
          // both conversions fail, the value stays as it was.
          line.value = utf8;
        }
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> parameterValues(const ContentLine &line, const std::string &name) {
  std::vector<std::string> values;
  for (const ContentParameter &parameter : line.parameters) {
    if (parameter.name == name) {
      for (const std::string &value : parameter.values) {
        if (name != "TYPE") {
          values.push_back(upperAscii(value));
          continue;
        }
        // TYPE="work,voice" is written for TYPE=work,voice often enough.
        size_t at = 0;
        // "work,voice" has its comma at 4 and gives WORK; the search from 5 finds none, is limited
        // to the length 10 and gives VOICE; at becomes 11 and the loop ends. An empty value gives
        // one empty string.
        while (at <= value.size()) {
          const size_t comma = std::min(value.find(',', at), value.size());
          values.push_back(upperAscii(value.substr(at, comma - at)));
          at = comma + 1;
        }
      }
    }
  }
  return values;
}

// Name and value must be passed in upper case, since the comparison is exact and the values
// compared have been raised to it.
bool hasParameterValue(const ContentLine &line, const std::string &name, const std::string &value) {
  for (const std::string &v : parameterValues(line, name)) {
    if (v == value) {
      return true;
    }
  }
  return false;
}

std::string unescapeText(const std::string &value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

std::vector<std::string> splitComponents(const std::string &value) {
  std::vector<std::string> raw(1);
  for (size_t i = 0; i < value.size(); ++i) {
    // Escape pairs are copied untouched and undone only after the cutting; unescaping first would
    // turn an escaped semicolon into a separator. a\;b;c gives a;b and c.
    if (value[i] == '\\' && i + 1 < value.size()) {
      raw.back().push_back(value[i]);
      raw.back().push_back(value[++i]);
    } else if (value[i] == ';') {
      raw.emplace_back();
    } else {
      raw.back().push_back(value[i]);
    }
  }
  std::vector<std::string> components;
  for (const std::string &component : raw) {
    components.push_back(unescapeText(component));
  }
  return components;
}

bool convertToUtf8(const std::string &text, const std::string &charset, std::string *utf8) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  // Room for four bytes, the longest UTF-8 character, per input byte. iconv reports a full buffer
  // as an error, which would count as a failed conversion.
  std::string out(text.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(text.data());
  size_t inLeft = text.size();
  char *to = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
  // Closed before the result is looked at, so both ways out release the converter.
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) {
    return false;
  }
  // iconv lowers outLeft by what it writes, so the difference is the length of the result. The
  // caller's string is set only after success.
  out.resize(out.size() - outLeft);
  *utf8 = out;
  return true;
}

bool isValidUtf8(const std::string &text) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.data());
  const int length = static_cast<int>(text.size());
  for (int at = 0; at < length;) {
    uint32_t codePoint = 0;
    const int used = decodeUtf8(bytes + at, length - at, &codePoint);
    // Each step must use at least one byte, or the loop would not advance.
    if (used <= 0) {
      return false;
    }
    at += used;
  }
  return true;
}
