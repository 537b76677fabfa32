// The fixture of the symbol-file tests: a store whose modules are written
// to a temporary output directory and read back, and helpers that build
// modules for it.  The symbol-file tests of the model and the Java-class
// round trip of the front end's tests share it.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/StoreFixture.h"
#include "platform/arcread/tests/TestZips.h"
#include "platform/win32/Win32.h"

namespace store_test {

using Bytes = std::vector<std::uint8_t>;
using model_test::errors;

inline std::span<const char> C(const std::string& s) { return {s.c_str(), s.size() + 1}; }

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

inline const char* const kOptions[] = {"gen_from_slimbin", "noinvlookups", "OVERWRITE", "CHANGESYM",
                                "nosymwrite", "WriteBodies", "DROP", "showfoundsym"};

class SymTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    saved_ = {xiFiles::fs, xiFiles::rawManager, xiFiles::textManager};
    for (const char* o : kOptions) {
      xiEnv::config->NewOption(nc::Chars(o), false, -1);
      xiEnv::config->SetOption(nc::Chars(o), false);
    }
    xmFS::SetManagers();
    xmISOFM::SetManagers();
    nc::String p;
    xiFiles::fs->FromHostName(C(win32::WindowsPathOf(tmp_.path)), p);
    dir_ = std::string(p->Text());
    AddRules();
    Clear();
  }
  void Clear() {
    errors()->log.clear();
    errors()->errCount = 0;
  }
  void TearDown() override {
    pcO::storeOpts.optWriteBodies = false;
    pcO::storeOpts.optDrop = false;
    pcO::attributesOn = false;
    StoreTest::TearDown();
    xiFiles::fs = saved_.fs;
    xiFiles::rawManager = saved_.raw;
    xiFiles::textManager = saved_.text;
  }

  void AddRules() {
    std::int32_t at = 0;
    xiFiles::fs->AddLookupRule(C("*.sym=" + dir_), at);
    xiFiles::fs->AddLookupRule(C("*.bod=" + dir_), at);
  }

  // A fresh store, as a later compilation finds it.
  void FreshStore() {
    pcO::Reset();
    pcO::InitObjectStore(3, TestPosition);
    Clear();
  }

  void Write(object_rec* m) {
    cur_mod = m->mno;
    pcO::WriteSymFile();
  }

  // Reads a module back by name: imports, then its members.
  object_rec* ReadBack(const std::string& name) {
    object_rec* m = nullptr;
    pcO::ImportModule(C(name), m);
    if (m != nullptr) pcO::TouchModule(m->mno);
    return m;
  }

  std::string SymPath(const std::string& encoded) const { return tmp_.path + "/" + encoded + ".sym"; }
  std::string BodPath(const std::string& encoded) const { return tmp_.path + "/" + encoded + ".bod"; }

  int Count(int number) const {
    int n = 0;
    for (const auto& e : errors()->log) n += e.number == number;
    return n;
  }

  struct Saved {
    xiFiles::FileSysDesc* fs;
    xiFiles::ManagerDesc* raw;
    xiFiles::ManagerDesc* text;
  } saved_{};
  testzips::TempDir tmp_;
  std::string dir_;
};

// Lists the module as one that m imports (its module type's use chain).
inline void Uses(object_rec* m, object_rec* imported) {
  usage_rec** tail = &m->type->use;
  for (; *tail != nullptr; tail = &(*tail)->next)
    if ((*tail)->obj == imported) return;
  auto* u = nc::New<usage_rec>();
  u->obj = imported;
  *tail = u;
}

// Static members stand in the module type's member list, as the class
// builder enters them; the fixture's helpers only declare them.
inline object_rec* ListStatic(object_rec* m, object_rec* o) {
  if ((o->xtags & pcO::xtag_static) == 0) return o;
  object_rec** tail = &m->type->members;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = o;
  return o;
}

inline object_rec* F(object_rec* m, const char* name, const char* desc, std::uint32_t xtags, struct_rec* type) {
  cur_mod = m->mno;
  return ListStatic(m, Field(m, name, desc, xtags, type));
}

inline object_rec* M(object_rec* m, const char* name, const char* desc, std::uint32_t xtags,
              const std::vector<struct_rec*>& params, struct_rec* result) {
  cur_mod = m->mno;
  return ListStatic(m, Method(m, name, desc, xtags, params, result));
}

inline object_rec* FindIn(object_rec* list, const std::string& name) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if (Name(o) == name) return o;
  return nullptr;
}


// A new tree node of the mode with the two operands.
inline node_rec* Node(std::uint8_t mode, node_rec* l = nullptr, node_rec* r = nullptr) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  n->l = l;
  n->r = r;
  n->type = std_types.void_type;
  return n;
}

}  // namespace store_test
