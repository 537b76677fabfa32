// Text positions and the process-wide table of their file names.
#include <cstring>
#include <string>
#include <unordered_map>

#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace xiEnv {

namespace {
constexpr std::size_t kInitialNamePlaces = 128;

// Hashes a name given as a string or a view alike, so that a lookup by view
// makes no string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The index of every name of the table, by its text: a compilation of many
// classes names as many files, and a search of the table for each position
// made would grow with their number.
std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>>& NameIndex() {
  static auto* index = new std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>>;
  return *index;
}
}  // namespace

std::vector<nc::String> posNames;
std::int32_t posNameCount = 0;
std::int32_t posLastFound = 0;

void InitPositions() {
  posNames.assign(kInitialNamePlaces, nullptr);
  posNameCount = 0;
  posLastFound = 0;
  NameIndex().clear();
}

namespace {

// Whether table entry i holds the text of name.
bool EntryIs(std::int32_t i, std::string_view name) {
  const nc::String& e = posNames[static_cast<std::size_t>(i)];
  return e && e->Text() == name;
}

// The index of name in the table; a new entry when it is not there yet.
std::int32_t FileIndex(std::string_view name) {
  if (posLastFound < posNameCount && EntryIs(posLastFound, name)) return posLastFound;
  auto& index = NameIndex();
  auto found = index.find(name);
  if (found != index.end() && found->second < posNameCount && EntryIs(found->second, name)) {
    posLastFound = found->second;
    return found->second;
  }
  if (static_cast<std::size_t>(posNameCount) >= posNames.size()) {
    std::size_t places = posNames.empty() ? kInitialNamePlaces : 2 * posNames.size();
    posNames.resize(places);
  }
  posNames[static_cast<std::size_t>(posNameCount)] = nc::StrOf(name);
  index.insert_or_assign(std::string(name), posNameCount);
  return posNameCount++;
}

}  // namespace

std::int16_t TPOS::PosCompare(const TPOS& other) const {
  if (file != other.file) return file < other.file ? -1 : 1;
  if (line != other.line) return line < other.line ? -1 : 1;
  if (col != other.col) return col < other.col ? -1 : 1;
  return 0;
}

bool TPOS::PosGE(const TPOS& other) const { return PosCompare(other) >= 0; }
bool TPOS::PosLE(const TPOS& other) const { return PosCompare(other) <= 0; }
bool TPOS::PosGT(const TPOS& other) const { return PosCompare(other) > 0; }
bool TPOS::PosLT(const TPOS& other) const { return PosCompare(other) < 0; }
bool TPOS::PosNE(const TPOS& other) const { return PosCompare(other) != 0; }
bool TPOS::PosEQ(const TPOS& other) const { return PosCompare(other) == 0; }

bool TPOS::PosIsNull() const { return line == kNoLine && file == kNoFile; }
bool TPOS::PosLineIsNull() const { return line == kNoLine; }

void TPOS::PosUnpack(nc::String& name, std::int32_t& line_, std::int32_t& col_) const {
  if (line == kNoLine) {
    line_ = kNoLine;
    col_ = kNoCol;
  } else {
    line_ = line;
    col_ = col;
  }
  if (file == kNoFile) {
    name = nullptr;
  } else {
    name = posNames[static_cast<std::size_t>(nc::Idx(file, posNames.size()))];
  }
}

void TPOS::PosPack(std::span<const char> name, std::int32_t line_, std::int32_t col_) {
  NC_ASSERT(line_ >= 0 && col_ >= 0);
  if (line_ != kNoLine) {
    // Keep packed positions clear of the values that mean "missing".
    if (col_ > kMaxPackedCol) col_ = kMaxPackedCol;
    if (line_ > kMaxPackedLine) line_ = kMaxPackedLine;
  }
  std::int32_t index = FileIndex(nc::TextOf(name));
  line = line_;
  file = index;
  col = static_cast<std::int16_t>(col_);
}

}  // namespace xiEnv
