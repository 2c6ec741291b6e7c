/*
 * Turns vCard and iCalendar text into a tree of components and writes such a tree back. Parsing
 * gives a property line two forms: raw text, from which the output is built, and a canonical name,
 * parameters and value, which identity() compares. A change to one form therefore does not show in
 * the other. keptLineOf makes lines that were not in a file, with folded raw text, so they can be
 * added to the tree and written the same way.
 */
#include "sync/component_tree.h"

#include <algorithm>

#include "formats/content_lines.h"

namespace pqdsync {
namespace {

// The sync's view of a content line: the parameters in one canonical form,
// so that the same property written by another program compares equal.
bool fillKeptLine(const std::string &unfolded, KeptLine *line) {
  ContentLineParts parts;
  if (!splitContentLine(unfolded, &parts) || parts.name.empty()) {
    return false;
  }
  line->name = std::move(parts.name);
  std::vector<std::string> params;
  for (std::string &param : parts.parameters) {
    // Quotes go and case is levelled before the sort, so type="home";PREF=1 and PREF=1;TYPE=HOME
    // both end as PREF=1;TYPE=HOME.
    param.erase(std::remove(param.begin(), param.end(), '"'), param.end());
    params.push_back(upperAscii(param));
  }
  std::sort(params.begin(), params.end());
  line->params.clear();
  for (const std::string &p : params) {
    line->params += (line->params.empty() ? "" : ";") + p;
  }
  line->value = std::move(parts.value);
  return true;
}

}  // namespace

bool keptLineOf(const std::string &unfolded, KeptLine *line) {
  if (!fillKeptLine(unfolded, line)) {
    return false;
  }
  line->raw = foldLine(unfolded);
  return true;
}

// A child's text already ends in a line break, so one is added for property lines alone. Parts are
// taken in file order: the same properties in another order give another identity.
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
  // The stack of components still waiting for their END, innermost last. The pointers do not own;
  // they stay valid when a vector grows, because the components themselves sit on the heap behind
  // unique_ptr.
  std::vector<Component *> open;
  for (const UnfoldedLine &l : unfoldContentLines(text)) {
    KeptLine line;
    if (!fillKeptLine(l.text, &line)) {
      *problem = "a line without a colon: " + l.text.substr(0, 40);
      return false;
    }
    line.raw = l.raw;
    if (line.name == "BEGIN") {
      auto component = std::make_unique<Component>();
      component->name = upperAscii(line.value);
      component->begin = l.raw;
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
      // An END must close the innermost open component. Both names are in upper case, so END:vcard
      // closes BEGIN:VCARD.
      if (open.empty() || open.back()->name != upperAscii(line.value)) {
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
  // Text that stops inside a component is refused, but what was parsed so far stays in
  // `components`; callers must go by the return value.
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
