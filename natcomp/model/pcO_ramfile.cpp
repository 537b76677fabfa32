// The in-memory raw file that keeps a module's symbols during a load, and
// the store's options.
#include <cstring>

#include "natcomp/env/xcStr.h"
#include "natcomp/model/pcO.h"

namespace pcO {

StoreOptions storeOpts;

// ---------------------------------------------------------------------------
// RamFileDesc

RamFileDesc* NewRamFile() {
  auto* f = pcK::NewRecord<RamFileDesc>();
  f->name = java.emptyName;
  f->write = true;
  return f;
}

void RamFileDesc::Close() { write = false; }

void RamFileDesc::CloseNew(bool, bool, nc::String&) {
  write = false;
  position = 0;
}

void RamFileDesc::SetPos(std::int32_t p) { position = p; }
std::int32_t RamFileDesc::GetPos() { return position; }
std::int32_t RamFileDesc::Length() { return length; }
void RamFileDesc::Reset() { position = 0; }

void RamFileDesc::Write(xiFiles::Bytes buf, std::int32_t offset, std::int32_t n) {
  NC_ASSERT(n >= 0 && static_cast<std::size_t>(n) <= buf.size());
  NC_ASSERT(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(n) <= buf.size());
  if (!hasData) {
    data.assign(static_cast<std::size_t>(n), 0);
    hasData = true;
    length = 0;
    position = 0;
  } else if (data.size() < static_cast<std::size_t>(length) + static_cast<std::size_t>(n)) {
    data.resize(static_cast<std::size_t>(length) + static_cast<std::size_t>(n), 0);
  }
  res = xiFiles::kDone;
  count = n;
  // The length grows by n wherever the position is; the bytes land at the
  // position, which must leave them inside the data.
  NC_ASSERT(position >= 0 && static_cast<std::size_t>(position) + static_cast<std::size_t>(n) <= data.size());
  if (n > 0) std::memcpy(data.data() + position, buf.data() + offset, static_cast<std::size_t>(n));
  position += n;
  length += n;
}

void RamFileDesc::Read(xiFiles::MutBytes buf, std::int32_t offset, std::int32_t n) {
  NC_ASSERT(n >= 0 && static_cast<std::size_t>(n) <= buf.size());
  std::int32_t available = length - position;
  res = available <= 0 ? xiFiles::kEndOfInput : xiFiles::kDone;
  count = available >= n ? n : (available > 0 ? available : 0);
  NC_ASSERT(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) <= buf.size());
  if (count > 0) std::memcpy(buf.data() + offset, data.data() + position, static_cast<std::size_t>(count));
  position += count;
}

// ---------------------------------------------------------------------------
// Options

namespace {

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

std::int32_t NumberEquation(const char* name, std::int32_t fallback) {
  nc::String text;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars(name), text);
  std::int32_t v = 0;
  if (text == nullptr || !xcStr::StrToInt(text->span(), v)) return fallback;
  return v;
}

void ReadCommon() {
  storeOpts.optGlobal = Option("GLOBAL");
  storeOpts.optWriteBodies = Option("WriteBodies");
  storeOpts.optDrop = Option("DROP");
  if (storeOpts.optDrop) {
    storeOpts.optGlobal = true;
    storeOpts.optWriteBodies = true;
  }
  attributesOn = storeOpts.optDrop;
  storeOpts.optLockClass = NumberEquation("LOCK_CLASS", 16);
  storeOpts.optLockBod = NumberEquation("LOCK_BOD", 8);
}

}  // namespace

void ReadOptions(PositionHook hook) {
  storeOpts.optCleanStrings = Option("CLEAN_STRINGS");
  positionHook = hook;
  ReadCommon();
}

void ini_opt() {
  storeOpts.optCleanStrings = Option("CLEAN_STRINGS");
  ReadCommon();
  storeOpts.optShowFoundSym = Option("showfoundsym");
}

}  // namespace pcO
