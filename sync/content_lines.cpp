/*
 * Reads content lines into a tree of components and writes them back. parseComponents has the text
 * unfolded into logical lines, splits each into name, parameters and value, and hangs it on the
 * innermost open component. The raw text travels beside the split form: formatComponents writes
 * the raw text, while identity() compares the split one. foldLine goes the other way, from one
 * unfolded line to its folded form.
 */
#include "sync/content_lines.h"

#include <algorithm>
#include <cctype>

namespace pqdsync {
namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which the
// bytes of UTF-8 text are where char is signed.
std::string upper(std::string text) {
  for (char &c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Physical lines joined into logical ones; each keeps its raw text.
struct Logical {
  std::string raw, unfolded;
};

// Accepts LF and CRLF, drops blank lines and takes a last line that has no line break. "NOTE:ab",
// then " c" on the next line, unfolds to "NOTE:abc", while raw keeps both pieces with the leading
// blank.
std::vector<Logical> unfold(const std::string &text) {
  std::vector<Logical> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string physical = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!physical.empty() && physical.back() == '\r') {
      physical.pop_back();
    }
    // A line with a leading blank continues the one before; at the very start there is none, so it
    // becomes a line of its own.
    if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !lines.empty()) {
      lines.back().raw += "\r\n" + physical;
      lines.back().unfolded += physical.substr(1);
    } else if (!physical.empty()) {
      lines.push_back({physical, physical});
    }
  }
  return lines;
}

}  // namespace

// Splits at the first colon outside quotes: item1.TEL;TYPE="a:b":123 gives name TEL, params
// TYPE=A:B and value 123. `raw` is left for the caller to fill.
bool parseContentLine(const std::string &unfolded, ContentLine *line) {
  bool quoted = false;
  size_t colon = std::string::npos;
  std::vector<size_t> semicolons;
  for (size_t i = 0; i < unfolded.size(); ++i) {
    char c = unfolded[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ';') {
      semicolons.push_back(i);
    } else if (!quoted && c == ':') {
      colon = i;
      break;
    }
  }
  // A quote that is never closed hides the colons after it, so such a line fails here too, as does
  // one with nothing before the colon.
  if (colon == std::string::npos || colon == 0) {
    return false;
  }
  size_t nameEnd = semicolons.empty() ? colon : semicolons[0];
  std::string name = upper(unfolded.substr(0, nameEnd));
  size_t dot = name.find('.');
  line->name = dot == std::string::npos ? name : name.substr(dot + 1);
  std::vector<std::string> params;
  // The colon serves as the end mark of the last parameter, so each parameter lies between two
  // neighbouring positions. Without parameters the list holds the colon alone and the loop does
  // not run.
  semicolons.push_back(colon);
  for (size_t k = 0; k + 1 < semicolons.size(); ++k) {
    std::string param = unfolded.substr(semicolons[k] + 1, semicolons[k + 1] - semicolons[k] - 1);
    param.erase(std::remove(param.begin(), param.end(), '"'), param.end());
    params.push_back(upper(param));
  }
  std::sort(params.begin(), params.end());
  line->params.clear();
  for (const std::string &p : params) {
    line->params += (line->params.empty() ? "" : ";") + p;
  }
  line->value = unfolded.substr(colon + 1);
  return true;
}

// Breaks before a character that would pass 75 octets, never inside a UTF-8 sequence. Eighty ASCII
// characters become a line of 75, then a blank and the other 5.
std::string foldLine(const std::string &unfolded) {
  std::string out;
  size_t width = 0;  // octets on the current physical line
  for (size_t i = 0; i < unfolded.size();) {
    size_t length = 1;
    unsigned char c = static_cast<unsigned char>(unfolded[i]);
    if (c >= 0xF0) {
      length = 4;
    } else if (c >= 0xE0) {
      length = 3;
    } else if (c >= 0xC0) {
      length = 2;
    }
    // A sequence cut short at the end of the text must not count octets that are not there.
    length = std::min(length, unfolded.size() - i);
    if (width + length > 75) {
      out += "\r\n ";
      // The blank that opens a continuation line counts, which leaves 74 octets for text.
      width = 1;
    }
    out.append(unfolded, i, length);
    width += length;
    i += length;
  }
  return out;
}

std::string Component::identity() const {
  std::string text = "BEGIN:" + name + "\n";
  for (const Part &p : parts) {
    text += p.child ? p.child->identity() : p.line.identity() + "\n";
  }
  return text + "END:" + name + "\n";
}

bool parseComponents(const std::string &text, std::vector<std::unique_ptr<Component>> *components,
                     std::string *problem) {
  components->clear();
  // Open components, innermost last. The tree owns them; these pointers survive its vectors
  // growing because each component has its own heap block.
  std::vector<Component *> open;
  for (const Logical &l : unfold(text)) {
    ContentLine line;
    if (!parseContentLine(l.unfolded, &line)) {
      *problem = "a line without a colon: " + l.unfolded.substr(0, 40);
      return false;
    }
    line.raw = l.raw;
    if (line.name == "BEGIN") {
      auto component = std::make_unique<Component>();
      component->name = upper(line.value);
      component->begin = l.raw;
      // Taken before the move below, which leaves `component` empty.
      Component *raw = component.get();
      if (open.empty()) {
        components->push_back(std::move(component));
      } else {
        Component::Part part;
        part.child = std::move(component);
        open.back()->parts.push_back(std::move(part));
      }
      open.push_back(raw);
    } else if (line.name == "END") {
      if (open.empty() || open.back()->name != upper(line.value)) {
        *problem = "END:" + line.value + " without its BEGIN";
        return false;
      }
      open.back()->end = l.raw;
      open.pop_back();
    } else if (open.empty()) {
      *problem = "a property outside BEGIN and END: " + line.name;
      return false;
    } else {
      Component::Part part;
      part.line = std::move(line);
      open.back()->parts.push_back(std::move(part));
    }
  }
  if (!open.empty()) {
    *problem = "no END:" + open.back()->name;
    return false;
  }
  return true;
}

namespace {

void formatComponent(const Component &c, std::string *out) {
  *out += c.begin + "\r\n";
  for (const Component::Part &p : c.parts) {
    if (p.child) {
      formatComponent(*p.child, out);
    } else {
      *out += p.line.raw + "\r\n";
    }
  }
  *out += c.end + "\r\n";
}

}  // namespace

std::string formatComponents(const std::vector<std::unique_ptr<Component>> &components) {
  std::string out;
  for (const auto &c : components) {
    formatComponent(*c, &out);
  }
  return out;
}

}  // namespace pqdsync
