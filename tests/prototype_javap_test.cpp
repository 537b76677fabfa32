// Prototypes of Java methods against javap: for every method of the
// prototype fixtures (tests/protos/, compiled by ecj -1.4) and of the JDK
// classes they reach, the code generator's prototype of the method's type
// follows the method's descriptor as javap prints it.
//
// The parameters are the environment (a reference at the first-parameter
// offset 4), the receiver of an instance method, then one parameter per
// descriptor entry: its triad class and size, an interface reference as a
// 64-bit integer, each in a stack slot of at least 4 bytes.  The external
// entry of a native method takes the receiver (the class for a static
// method) and every parameter in a full stack word, an interface reference
// as a single reference.  The result comes after the last parameter.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"
#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

using pcK::object_rec;
using pcK::struct_rec;

struct Slot {
  std::uint8_t cls;
  std::uint8_t size;
  std::int32_t offset;
  bool operator==(const Slot&) const = default;
};

std::string Show(const std::vector<Slot>& slots) {
  std::string s;
  for (const Slot& p : slots)
    s += "(" + std::to_string(p.cls) + "," + std::to_string(p.size) + "," + std::to_string(p.offset) + ")";
  return s;
}

std::string Text(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

class PrototypeVersusJavap : public InProcessLibrary {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(std::string(NC_PROTO_DIR) + "/jdk-javap.txt") &&
                std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
            "the prototype fixtures with their javap listings, or the JDK classes");
    InProcessLibrary::SetUp();
    host::ClassPath path;
    ASSERT_TRUE(path.Add(std::string(NC_PROTO_DIR) + "/classes"));
    ASSERT_TRUE(path.Add(NC_JDK_CLASSES));
    describer_ = std::make_unique<host::Describer>(std::move(path));
    host::SetDescriber(describer_.get());
    xcJIT::hostTable = &host::HostTable();
    CodeDef::InitModule();  // the object module, which the code generator writes through
    opDef::ini(opAttrs::unit);
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    opDef::exi(opAttrs::unit);
    host::SetDescriber(nullptr);
    InProcessLibrary::TearDown();
  }

  bool IsInterface(const std::string& name) {
    const host::Described* d = describer_->Get(describer_->Find(name));
    EXPECT_NE(d, nullptr) << name;
    return d != nullptr && (d->file.flags & host::kAccInterface) != 0;
  }

  // The parameter slots a method of descriptor `desc` takes.  `entry`: the
  // external entry of a native method.
  std::vector<Slot> Expected(const std::string& desc, bool instance, bool entry, std::int32_t& end) {
    std::vector<Slot> out;
    std::int32_t offset = opProcs::first_param_offset;
    auto push = [&](std::uint8_t cls, std::uint8_t size) {
      if (entry && size < 4) size = 4;
      out.push_back({cls, size, offset});
      offset += size < 4 ? 4 : size;
    };
    push(ir::tc_ref, 4);                       // the environment
    if (instance || entry) push(ir::tc_ref, 4);  // the receiver, or the class
    for (std::size_t i = 1; desc[i] != ')'; ++i) {
      switch (desc[i]) {
        case 'B': case 'Z': push(ir::tc_int, 1); break;
        case 'S': push(ir::tc_int, 2); break;
        case 'C': push(ir::tc_unsigned, 2); break;
        case 'I': push(ir::tc_int, 4); break;
        case 'J': push(ir::tc_int, 8); break;
        case 'F': push(ir::tc_float, 4); break;
        case 'D': push(ir::tc_float, 8); break;
        case 'L': {
          std::size_t semi = desc.find(';', i);
          bool fake = !entry && IsInterface(desc.substr(i + 1, semi - i - 1));
          if (fake) push(ir::tc_int, 8);
          else push(ir::tc_ref, 4);
          i = semi;
          break;
        }
        case '[':
          while (desc[i] == '[') ++i;
          if (desc[i] == 'L') i = desc.find(';', i);
          push(ir::tc_ref, 4);
          break;
        default: ADD_FAILURE() << desc; return out;
      }
    }
    end = offset;
    return out;
  }

  // The result class and size of descriptor `desc`.
  std::pair<std::uint8_t, std::uint8_t> Result(const std::string& desc, const std::string& name, bool entry) {
    std::string r = desc.substr(desc.find(')') + 1);
    if (name == "<init>") return {ir::tc_ref, 4};  // a constructor answers its object
    switch (r[0]) {
      case 'V': return {ir::tc_void, 0};
      case 'B': case 'Z': return {ir::tc_int, 1};
      case 'S': return {ir::tc_int, 2};
      case 'C': return {ir::tc_unsigned, 2};
      case 'I': return {ir::tc_int, 4};
      case 'J': return {ir::tc_int, 8};
      case 'F': return {ir::tc_float, 4};
      case 'D': return {ir::tc_float, 8};
      case 'L':
        if (!entry && IsInterface(r.substr(1, r.size() - 2))) return {ir::tc_int, 8};
        return {ir::tc_ref, 4};
      default: return {ir::tc_ref, 4};
    }
  }

  // Checks the prototype of method object m against javap's member.
  void Check(object_rec* m, const JavapMember& j) {
    bool entry = pcK::IsNativeMethod(m);
    bool instance = (j.flags & host::kAccStatic) == 0;
    SCOPED_TRACE(j.name + j.descriptor + (entry ? " (entry)" : ""));
    std::int16_t n = opDef::proto_no_of_type(m->type);
    const opProcs::Proto_rec* p = opProcs::proto(n);
    std::vector<Slot> got;
    for (const opProcs::param& q : p->protoParams) {
      EXPECT_EQ(q.pkind, opProcs::kValueParam);
      EXPECT_EQ(q.ploc, opProcs::loc_memory);
      got.push_back({q.typeClass, q.size, q.poffset});
    }
    std::int32_t end = 0;
    std::vector<Slot> want = Expected(j.descriptor, instance, entry, end);
    EXPECT_EQ(Show(got), Show(want));
    EXPECT_EQ(p->nParams, static_cast<std::int32_t>(want.size()));
    EXPECT_EQ(p->pushOrder, 1);
    EXPECT_EQ(p->lang, m->type->lang);
    EXPECT_EQ(p->typeObj, m);
    auto [cls, size] = Result(j.descriptor, j.name, entry);
    EXPECT_EQ(p->resClass, cls);
    EXPECT_EQ(p->resSize, size);
    EXPECT_EQ(p->resLoc, cls == ir::tc_void ? 0 : 0xFF);
    EXPECT_EQ(p->resWord, cls == ir::tc_void ? 0 : end);
    ++checked;
    if (entry) ++entries;
  }

  // Every method object of class `name` (loaded and prepared) that javap lists.
  void CheckClass(const JavapClass& c) {
    SCOPED_TRACE(c.name);
    std::int32_t mno = xcJIT::ImportClass(nc::Chars(c.name.c_str()), 0);
    ASSERT_GE(mno, 0) << c.name;
    object_rec* module = pcK::mods[static_cast<std::size_t>(mno)];
    struct_rec* rec = JUtil::ModuleClassType(module);
    ExtraPass::PrepareClass(rec);
    std::set<std::string> seen;
    for (object_rec* list : {module->type->members, module->type->locals, rec->locals}) {
      for (object_rec* o = list; o != nullptr; o = o->next) {
        if (o->mode != pcK::ob_proc && o->mode != pcK::ob_xproc && o->mode != pcK::ob_eproc) continue;
        if ((o->tags & 0x08000000u) != 0) continue;  // an interface method copied into the class
        auto* e = nc::Guard<pcO::eobject_rec>(o);
        std::string name = Text(e->name);
        std::string desc = Text(e->descriptor);
        const JavapMember* j = nullptr;
        for (const JavapMember& x : c.members)
          if (x.name == name && x.descriptor == desc) j = &x;
        ASSERT_NE(j, nullptr) << name << desc;
        Check(o, *j);
        seen.insert(name + desc + (pcK::IsNativeMethod(o) ? "!" : ""));
      }
    }
    // Every method javap lists has its object, and every native method its entry.
    for (const JavapMember& x : c.members) {
      if (x.descriptor[0] != '(') continue;
      EXPECT_TRUE(seen.count(x.name + x.descriptor) == 1) << x.name << x.descriptor;
      if ((x.flags & 0x0100) != 0) {
        EXPECT_TRUE(seen.count(x.name + x.descriptor + "!") == 1) << x.name << x.descriptor;
      }
    }
  }

  std::unique_ptr<host::Describer> describer_;
  bool started_ = false;
  int checked = 0;
  int entries = 0;
};

TEST_F(PrototypeVersusJavap, EveryMethodFollowsItsDescriptor) {
  std::vector<JavapClass> fixtures = ReadJavap(std::string(NC_PROTO_DIR) + "/javap.txt");
  std::vector<JavapClass> jdk = ReadJavap(std::string(NC_PROTO_DIR) + "/jdk-javap.txt");
  ASSERT_EQ(fixtures.size(), 3u);
  ASSERT_EQ(jdk.size(), 3u);
  NatNotifier notifier{[](const char*) {}};
  for (const JavapClass& c : fixtures) {
    std::vector<std::uint8_t> bytes = FileBytes(c.file);
    ASSERT_TRUE(xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())))
        << c.file;
  }
  for (const JavapClass& c : fixtures) CheckClass(c);
  for (const JavapClass& c : jdk) CheckClass(c);
  EXPECT_GE(checked, 40);
  EXPECT_GE(entries, 3);  // the fixtures' native methods, at least
  const char* message = xcJIT::GetErrorMessage();
  EXPECT_EQ(message, nullptr) << message;
}

}  // namespace
}  // namespace e2e
