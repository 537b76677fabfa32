// The scanner's character level: escapes, line ends, the end of the file,
// the symbol queue and the option declarations.
#include "natcomp/frontend/jvS.h"

#include <gtest/gtest.h>

#include <cstring>

#include "natcomp/frontend/tests/ClassModel_support.h"

namespace cm_test {
namespace {

// A text file over lines: each ReadLine answers one piece of a line, then
// the end of the line; after the last line the end of the file.
class LinesFile : public xiFiles::TextFileDesc {
public:
  explicit LinesFile(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  void ReadLine(std::span<char> buffer) override {
    if (line_ >= lines_.size()) {
      res = xiFiles::kEndOfInput;
      count = 0;
      return;
    }
    if (!sent_) {
      sent_ = true;
      const std::string& l = lines_[line_];
      if (!l.empty()) {
        std::memcpy(buffer.data(), l.data(), l.size());
        res = xiFiles::kDone;
        count = static_cast<std::int32_t>(l.size());
        return;
      }
    }
    sent_ = false;
    ++line_;
    res = xiFiles::kEndOfLine;
    count = 0;
  }

private:
  std::vector<std::string> lines_;
  std::size_t line_ = 0;
  bool sent_ = false;
};

std::vector<std::uint16_t> Scan(std::vector<std::string> lines) {
  LinesFile file(std::move(lines));
  jvS::scanner.sourceFile = &file;
  std::vector<std::uint16_t> codes;
  for (std::uint16_t c; (c = jvS::NextCharToken()) != jvS::kEndOfFile;) codes.push_back(c);
  jvS::scanner.sourceFile = nullptr;
  return codes;
}

TEST(jvS, EscapesAndLineEnds) {
  SetUpFrontEnd();
  jvS::Init();
  Errors()->log.clear();
  EXPECT_EQ(Scan({"\\u0041"}), (std::vector<std::uint16_t>{0x41, 10}));
  EXPECT_EQ(Scan({"\\uuu0041"}), (std::vector<std::uint16_t>{0x41, 10}));
  EXPECT_EQ(Scan({"\\n"}), (std::vector<std::uint16_t>{'\\', 'n', 10}));
  EXPECT_EQ(Scan({"a\rb\nc"}), (std::vector<std::uint16_t>{'a', 10, 'b', 10, 'c', 10}));
  EXPECT_EQ(Reports('e', 1100), 0);
  EXPECT_EQ(Scan({"\\u00G1"}), (std::vector<std::uint16_t>{0, 'G', '1', 10}));
  EXPECT_EQ(Reports('e', 1100), 1);
  jvS::scanner.warnOnEscapeError = true;
  Scan({"\\u1"});
  EXPECT_EQ(Reports('w', 1100), 1);
  jvS::scanner.warnOnEscapeError = false;
  // read_all on an empty file ends at the first character; without a file
  // it stops with an internal failure.
  LinesFile empty({});
  jvS::scanner.sourceFile = &empty;
  jvS::read_all();
  EXPECT_TRUE(jvS::scanner.endOfFile);
  jvS::scanner.sourceFile = nullptr;
  EXPECT_THROW(jvS::read_all(), nc::InternalFailure);
}

TEST(jvS, SymbolQueue) {
  SetUpFrontEnd();
  jvS::Init();
  EXPECT_THROW(jvS::UndoAll(), nc::InternalFailure);
  jvS::scanner.symbol.kind = 1;
  std::strcpy(jvS::scanner.symbol.text.data(), "name");
  jvS::Lookahead();
  EXPECT_TRUE(jvS::scanner.lookingAhead);
  EXPECT_THROW(jvS::Lookahead(), nc::InternalFailure);
  jvS::UndoAll();
  EXPECT_FALSE(jvS::scanner.lookingAhead);
  ASSERT_NE(jvS::scanner.replayList, nullptr);
  EXPECT_STREQ(jvS::scanner.replayList->text.data(), "name");
  jvS::Lookahead();
  jvS::DropLook();
  EXPECT_EQ(jvS::scanner.lookQueue, nullptr);
  EXPECT_NE(jvS::scanner.freeList, nullptr);
  jvS::scanner.stackCount = 3;
  jvS::DropStack();
  EXPECT_EQ(jvS::scanner.stackCount, 0);
  jvS::string_init();
  ASSERT_NE(jvS::stringType, nullptr);
  EXPECT_EQ(jvS::stringType->mode, ty_array);
  EXPECT_EQ(jvS::stringType->base->mode, ty_uchar);
}

TEST(jvS, DeclareOptions) {
  SetUpFrontEnd();
  jvS::DeclareOptions();
  EXPECT_FALSE(xiEnv::config->OptionValue(nc::Chars("STORAGE")));
  xiEnv::config->SetOption(nc::Chars(" X"), true);
  EXPECT_TRUE(xiEnv::config->OptionValue(nc::Chars(" A")));
  EXPECT_NE(xiEnv::config->flags & (1u << 28), 0u);
  xiEnv::config->SetOption(nc::Chars(" A"), false);
}

}  // namespace
}  // namespace cm_test
