// Test doubles for the file tests: raw files held in memory, a raw-file
// manager over a map of named in-memory files, and an error sink that
// records what is reported.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"

namespace memfiles {

using Data = std::vector<std::uint8_t>;

// A raw file over a byte vector, reading and writing at a position.
class MemRaw : public xiFiles::RawFileDesc {
public:
  Data data;
  std::int32_t position = 0;
  std::map<std::string, Data>* store = nullptr;  // where CloseNew commits
  int closes = 0;

  void Close() override { ++closes; }
  void CloseNew(bool keep, bool, nc::String& message) override {
    message = nullptr;
    if (keep && store) (*store)[std::string(name->Text())] = data;
    ++closes;
  }
  void SetPos(std::int32_t p) override { position = p; }
  std::int32_t GetPos() override { return position; }
  std::int32_t Length() override { return static_cast<std::int32_t>(data.size()); }
  void Write(xiFiles::Bytes bytes, std::int32_t offset, std::int32_t n) override {
    NC_ASSERT(offset >= 0 && n >= 0 && static_cast<std::size_t>(offset) + n <= bytes.size());
    if (data.size() < static_cast<std::size_t>(position) + n) data.resize(position + n);
    std::memcpy(data.data() + position, bytes.data() + offset, static_cast<std::size_t>(n));
    position += n;
  }
  void Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) override {
    NC_ASSERT(offset >= 0 && n >= 0 && static_cast<std::size_t>(offset) + n <= bytes.size());
    std::int32_t left = static_cast<std::int32_t>(data.size()) - position;
    res = left > 0 ? 0 : 1;
    count = left > 0 ? std::min(left, n) : 0;
    if (count > 0) std::memcpy(bytes.data() + offset, data.data() + position, static_cast<std::size_t>(count));
    position += count;
  }
};

// Opens named in-memory files: reading needs the name in the store,
// writing starts an empty file committed by CloseNew with keep.
class MemManager : public xiFiles::ManagerDesc {
public:
  std::map<std::string, Data> store;

  void Open(xiFiles::Chars name, bool write) override {
    file = nullptr;
    std::string n(nc::TextOf(name));
    auto* f = nc::New<MemRaw>();
    f->store = &store;
    if (!write) {
      auto it = store.find(n);
      if (it == store.end()) {
        message = nc::StrOf("\"" + n + "\" no such file");
        return;
      }
      f->data = it->second;
    }
    file = f;
    ManagerDesc::Open(name, write);
  }
};

// Records every message reported.
class Sink : public xiEnv::ErrorsDesc {
public:
  struct Entry {
    char kind;
    std::int32_t number;
    std::string firstArg;
  };
  std::vector<Entry> entries;
  std::int32_t lastNumber = 0;

  void GetText(std::int32_t number, std::span<char> text) override {
    lastNumber = number;
    std::snprintf(text.data(), text.size(), "msg %d", number);
  }
  void Message(const xiEnv::TPOS&, char kind, std::span<const char>, const nc::Args& args) override {
    std::string first;
    auto w = args.words();
    if (w.size() >= 3 && w[0] != 0) first = reinterpret_cast<const char*>(w[0]);
    entries.push_back({kind, lastNumber, first});
    if (kind == 'e' || kind == 'f') ++errCount;
    if (kind == 'w') ++warnCount;
  }
  int Count(std::int32_t number) const {
    int n = 0;
    for (const Entry& e : entries) n += e.number == number;
    return n;
  }
};

// A MemRaw holding the bytes, for reading.
inline MemRaw* RawOf(const Data& d) {
  auto* r = nc::New<MemRaw>();
  r->data = d;
  r->name = nc::StrOf("mem.bin");
  return r;
}

}  // namespace memfiles
