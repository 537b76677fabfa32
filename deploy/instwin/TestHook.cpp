// The script reader and the transcript's quoting (see TestHook.h).
#include <cstdlib>
#include <sstream>

#include "deploy/instwin/TestHook.h"

namespace TestHook {

namespace {

bool Number(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}

// The line's first word and the rest after one blank.
void Split(const std::string& line, std::string& word, std::string& rest) {
  std::size_t blank = line.find(' ');
  word = line.substr(0, blank);
  rest = blank == std::string::npos ? "" : line.substr(blank + 1);
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<Entry>& entries, std::string& message) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  entries.clear();
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string word, rest;
    Split(line, word, rest);
    auto bad = [&] {
      message = "script line " + std::to_string(number) + " not understood: " + line;
      return false;
    };
    if (word == "dialog") {
      Entry e;
      if (!Number(rest, e.dialog)) return bad();
      entries.push_back(e);
      continue;
    }
    if (word == "box") {
      Entry e;
      e.box = true;
      std::size_t cut = rest.rfind(' ');
      if (cut == std::string::npos) return bad();
      e.title = rest.substr(0, cut);
      e.answer = rest.substr(cut + 1);
      if (e.answer != "yes" && e.answer != "no" && e.answer != "ok") return bad();
      entries.push_back(e);
      continue;
    }
    if (entries.empty() || entries.back().box) return bad();
    Step s;
    std::string arg, tail;
    Split(rest, arg, tail);
    if (word == "click") {
      s.kind = Step::kClick;
      if (!Number(rest, s.control)) return bad();
    } else if (word == "text") {
      s.kind = Step::kText;
      if (!Number(arg, s.control)) return bad();
      s.text = tail;
    } else if (word == "select" || word == "dblclick") {
      s.kind = word == "select" ? Step::kSelect : Step::kDblClick;
      if (!Number(arg, s.control) || !Number(tail, s.index)) return bad();
    } else if (word == "hold" || word == "wait") {
      s.kind = word == "hold" ? Step::kHold : Step::kWait;
      if (!Number(rest, s.index) || s.index < 0) return bad();
    } else if (word == "expand" || word == "collapse") {
      s.kind = word == "expand" ? Step::kExpand : Step::kCollapse;
      s.text = rest;
      if (rest.empty()) return bad();
    } else {
      return bad();
    }
    entries.back().steps.push_back(s);
  }
  return true;
}

std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': q += "\\n"; break;
      case '\t': q += "\\t"; break;
      case '\r': q += "\\r"; break;
      case '"': q += "\\\""; break;
      default: q += c;
    }
  }
  return q + "\"";
}

}  // namespace TestHook
