// vCard and iCalendar files as the sync reads them: components (BEGIN and
// END around their lines and nested components), read only as far as the
// sync needs to keep what it did not write.  Each line keeps its text as it
// stood in the file, so a line left alone is written back byte for byte.
// The line syntax itself is the formats' (formats/content_lines.h).
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace pqdsync {

struct KeptLine {
  std::string raw;     // as in the file, folds and all, without the final line break
  std::string name;    // upper case, without a group prefix ("item1.")
  std::string params;  // parameters in a canonical form (names and values upper case, sorted)
  std::string value;   // unfolded

  // The same property in the same form, whoever wrote it.
  std::string identity() const { return name + ";" + params + ":" + value; }
};

struct Component {
  std::string name;  // VCARD, VCALENDAR, VEVENT, VALARM, VTIMEZONE ...
  std::string begin, end;  // the raw BEGIN and END lines
  // In file order: a property line (child == nullptr) or a component.
  struct Part {
    KeptLine line;
    std::unique_ptr<Component> child;
  };
  std::vector<Part> parts;

  std::string identity() const;  // the whole component, canonical, for comparing
};

// Unfolds and parses a file's text into its top-level components.  false
// when BEGIN and END do not pair up or a line has no colon.
bool parseComponents(const std::string &text, std::vector<std::unique_ptr<Component>> *components,
                     std::string *problem);
// Writes them back: kept lines as they were, new ones folded, CRLF.
std::string formatComponents(const std::vector<std::unique_ptr<Component>> &components);

// A line of our own from its unfolded text: name, params and value filled,
// raw folded.  false when it has no colon or no name.
bool keptLineOf(const std::string &unfolded, KeptLine *line);

}  // namespace pqdsync
