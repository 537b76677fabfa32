// An error reporter for the back-end tests: it records every fault, error
// and warning with its number, position and text arguments, and counts
// them as the library's reporter does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"

namespace backend_test {

struct Reported {
  char kind;  // 'f', 'e', 'w'
  int number;
  xiEnv::TPOS pos;
  std::vector<std::string> args;  // the text arguments
  std::vector<nc::Word> words;    // the argument block as it came
};

class RecordingErrors : public xiEnv::ErrorsDesc {
public:
  std::vector<Reported> messages;

  void FaultMsg(const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) override { Keep('f', pos, n, a); }
  void ErrorMsg(const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) override { Keep('e', pos, n, a); }
  void WarningMsg(const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) override { Keep('w', pos, n, a); }

private:
  void Keep(char kind, const xiEnv::TPOS& pos, std::int32_t n, const nc::Args& a) {
    auto w = a.words();
    Reported m{kind, n, pos, {}, {w.begin(), w.end()}};
    // Text arguments are three words: address, 0, highest index (reports
    // with a number argument have one word and no text).
    if (w.size() % 3 != 0) w = {};
    for (std::size_t i = 0; i + 2 < w.size(); i += 3) {
      const char* p = reinterpret_cast<const char*>(w[i]);
      std::size_t places = static_cast<std::size_t>(static_cast<std::int32_t>(w[i + 2])) + 1;
      m.args.emplace_back(p ? std::string(p, strnlen(p, places)) : std::string());
    }
    messages.push_back(m);
    if (kind != 'w') ++errCount;
    else ++warnCount;
  }
};

}  // namespace backend_test
