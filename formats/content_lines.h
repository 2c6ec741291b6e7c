// Content lines, the line syntax that vCard (RFC 6350, and the 2.1 and 3.0
// forms before it) and iCalendar are written in: NAME;PARAM=VALUE:value,
// folded at 75 octets, text values with their backslash escapes.  The
// writer makes what RFC 6350 asks; the reader takes what phones and address
// books write: folded lines, quoted-printable values with soft line breaks
// (2.1), bare 2.1 parameters ("TEL;CELL:"), CHARSET=, groups
// ("item1.EMAIL"), LF or CR LF line ends.
#pragma once
#include <string>
#include <vector>

// --- Writing -----------------------------------------------------------------

// A text value with backslash, comma, semicolon and line break escaped.
std::string escapeText(const std::string &utf8);
// A parameter value, quoted when it needs it, with the RFC 6868 escapes
// for a quote and a line break.
std::string parameterValue(const std::string &utf8);
// The line folded so that no line is longer than 75 octets and no UTF-8
// character is cut, the folds ended by CR LF, the line itself not ended.
std::string foldLine(const std::string &line);
// Appends the line folded, with CR LF.
void appendFolded(std::string *out, const std::string &line);

// --- Reading -----------------------------------------------------------------

// A logical line: the physical lines it was folded into (or joined by
// quoted-printable soft line breaks) taken together again.
struct UnfoldedLine {
  int lineNumber = 0;  // of its first physical line, from 1
  std::string raw;     // its physical lines as written, joined by CR LF, not ended
  std::string text;    // unfolded
};
// The input's logical lines; a UTF-8 byte order mark at the start and lines
// of nothing but blanks are passed over.
std::vector<UnfoldedLine> unfoldContentLines(const std::string &input);

// A logical line cut at its first colon outside quotes; false when it has
// none (it is then no content line at all).
struct ContentLineParts {
  std::string group;                    // "item1" of "item1.EMAIL", else empty
  std::string name;                     // upper case
  std::vector<std::string> parameters;  // each as written, cut at semicolons outside quotes
  std::string value;                    // as written
};
bool splitContentLine(const std::string &logical, ContentLineParts *parts);
// Names, parameters and their keywords compare without regard to case:
// ASCII letters in upper case, every other byte as it is.
std::string upperAscii(const std::string &text);

struct ContentParameter {
  std::string name;                 // upper case; TYPE for a bare 2.1 parameter
  std::vector<std::string> values;  // as written, quotes removed
};

struct ContentLine {
  int lineNumber = 0;  // of its first physical line, from 1
  std::string group;   // "item1" of "item1.EMAIL", else empty
  std::string name;    // upper case
  std::vector<ContentParameter> parameters;
  std::string value;   // raw: still escaped, decoded from quoted-printable and its charset
  bool binary = false;  // BASE64 / ENCODING=b: a picture or sound, never text
};

// The logical lines of the input, unfolded, each parsed; a line that is not
// a content line at all (no colon) comes back with an empty name.  A UTF-8
// byte order mark at the start is passed over.  A value in another CHARSET
// (or, without one, bytes that are not UTF-8, read as Windows-1252) is
// turned into UTF-8.
std::vector<ContentLine> readContentLines(const std::string &input);

// The values of a parameter (all of them when it is given twice), upper
// case; empty when it is not given.
std::vector<std::string> parameterValues(const ContentLine &line, const std::string &name);
bool hasParameterValue(const ContentLine &line, const std::string &name, const std::string &value);

// A text value unescaped (\n \N \\ \, \; and a backslash before any other
// character kept as the character).
std::string unescapeText(const std::string &value);
// A structured value (N, ADR, ORG) cut at its unescaped semicolons, each
// component unescaped.
std::vector<std::string> splitComponents(const std::string &value);

// Text in a named character set (iconv's names) as UTF-8; false when iconv
// does not know it or the text is not in it.
bool convertToUtf8(const std::string &text, const std::string &charset, std::string *utf8);
bool isValidUtf8(const std::string &text);
