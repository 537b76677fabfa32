// The import of host-described classes: what the host is asked at each
// level, and the objects built from its answers.
#include <algorithm>
#include <string>
#include <vector>

#include "natcomp/driver/TDObjectsLoader.h"
#include "natcomp/driver/tests/xcJIT_support.h"

namespace xcjit_test {
namespace {

using pcK::object_rec;
using pcK::struct_rec;

class HostImport : public LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    xcJIT::hostTable = &FakeHost::Table();
    FakeHost::Get().calls.clear();
  }
  static std::int32_t Import(const char* name, std::uint8_t level) {
    return xcJIT::ImportClass(nc::Chars(name), level);
  }
  static object_rec* Module(std::int32_t m) { return pcK::mods[static_cast<std::size_t>(m)]; }
  static struct_rec* Record(std::int32_t m) { return pcO::ClassRecordOf(m); }
  static std::vector<std::string> Calls(const char* name) { return FakeHost::Get().CallsFor(name); }
  static std::vector<object_rec*> List(object_rec* o) {
    std::vector<object_rec*> v;
    for (; o != nullptr; o = o->next) v.push_back(o);
    return v;
  }
  static object_rec* Method(std::int32_t m, const char* name) {
    for (object_rec* o : List(Record(m)->locals))
      if (o->name->Text() == name) return o;
    for (object_rec* o : List(Module(m)->type->members))
      if (o->name->Text() == name) return o;
    return nullptr;
  }
};

TEST_F(HostImport, ANamedClassBecomesAStubAndIsLoadedLaterThroughTheSameObjects) {
  FakeClass c;
  c.name = "p/Named";
  c.methods = {{"run", "()V", 1, {}, 0}};
  FakeHost::Get().Add(c);
  std::int32_t m = Import("p/Named", 2);
  ASSERT_GE(m, 0);
  EXPECT_EQ(Calls("p/Named"), (std::vector<std::string>{"FindClass", "ClassDepth", "ClassFlags", "ClassDllName"}));
  object_rec* obj = Module(m);
  EXPECT_EQ(obj->marks & 0x801u, 0x801u);
  EXPECT_EQ(Record(m)->locals, nullptr);
  EXPECT_EQ(Record(m)->len, 1);
  // Module type members: the pointer type's object, then the record's.
  std::vector<object_rec*> members = List(obj->type->members);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0]->type, obj->type->inx);
  EXPECT_EQ(members[1]->type, Record(m));
  EXPECT_EQ(members[1]->name->Text(), "Named");
  // Asked again at level 2: nothing happens.
  FakeHost::Get().calls.clear();
  EXPECT_EQ(Import("p/Named", 2), m);
  EXPECT_TRUE(FakeHost::Get().calls.empty());
  // At level 1 it is loaded completely, keeping its module number.
  EXPECT_EQ(Import("p/Named", 1), m);
  EXPECT_EQ(obj->marks & 0x1u, 0u);
  ASSERT_NE(Method(m, "run"), nullptr);
  EXPECT_EQ(Record(m)->base, Record(Import("java/lang/Object", 2)));
  std::vector<std::string> calls = Calls("p/Named");
  EXPECT_EQ(calls.front(), "ClassName");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FindClass"), 0);
  EXPECT_EQ(calls.back(), "ClassDllName");
}

TEST_F(HostImport, ObjectHasNoSuperclassAndInterfacesNoSuperclassOrSize) {
  std::int32_t object = Import("java/lang/Object", 1);
  std::vector<std::string> calls = Calls("java/lang/Object");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SuperClass"), 0);
  EXPECT_EQ(Record(object)->base, nullptr);
  EXPECT_EQ(pcO::ClassSizeOf(Record(object)->obj), 0);
  // Its finalizer does nothing: the trivial-finalizer mark, which only
  // java/lang/Object's finalize gives.
  EXPECT_EQ(Module(object)->xtags & 0x100000u, 0x100000u);
  EXPECT_EQ(Module(Import("java/lang/String", 1))->xtags & 0x100000u, 0u);
  FakeClass iface;
  iface.name = "p/Iface";
  iface.flags = 0x601;
  iface.depth = 0;
  iface.methods = {{"call", "()V", 0x401, {}, 0}};
  FakeHost::Get().Add(iface);
  std::int32_t m = Import("p/Iface", 1);
  calls = Calls("p/Iface");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SuperClass"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "InstanceSize"), 0);
  EXPECT_EQ(Record(m)->base, nullptr);
  // An interface's class pointer type carries the fake-object type, listed
  // between the pointer's and the record's type objects.
  struct_rec* ptr = Module(m)->type->inx;
  ASSERT_NE(ptr->inx, nullptr);
  EXPECT_EQ(ptr->inx->mode, pcK::ty_longlongint);
  EXPECT_TRUE(pcK::IsFakeObjectType(ptr->inx));
  std::vector<object_rec*> members = List(Module(m)->type->members);
  ASSERT_GE(members.size(), 3u);
  EXPECT_EQ(members[1]->name->Text(), "IFakeObject");
  EXPECT_EQ(members[1]->tags & 0x200001u, 0x200001u);
}

TEST_F(HostImport, ThreadMarks) {
  FakeClass thread;
  thread.name = "java/lang/Thread";
  thread.interfaces = {"java/lang/Runnable"};
  FakeClass runnable;
  runnable.name = "java/lang/Runnable";
  runnable.flags = 0x601;
  runnable.depth = 0;
  FakeClass worker;
  worker.name = "p/Worker";
  worker.superName = "java/lang/Thread";
  worker.depth = 2;
  FakeClass sub;
  sub.name = "p/SubWorker";
  sub.superName = "p/Worker";
  sub.depth = 3;
  FakeClass task;
  task.name = "p/Task";
  task.interfaces = {"java/lang/Runnable"};
  for (const FakeClass* c : {&thread, &runnable, &worker, &sub, &task}) FakeHost::Get().Add(*c);
  constexpr std::uint64_t kThread = 0x20000000;
  std::int32_t w = Import("p/Worker", 1);
  EXPECT_NE(Record(w)->flags & kThread, 0u);
  EXPECT_NE(Record(Import("java/lang/Thread", 2))->flags & kThread, 0u);
  EXPECT_NE(Record(Import("p/SubWorker", 1))->flags & kThread, 0u);
  EXPECT_NE(Record(Import("p/Task", 1))->flags & kThread, 0u);
  EXPECT_EQ(Record(Import("java/lang/String", 1))->flags & kThread, 0u);
  // The interface list of p/Task names Runnable's record type object.
  pcK::usage_rec* u = Record(Import("p/Task", 1))->use;
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->obj, Record(Import("java/lang/Runnable", 2))->obj);
}

TEST_F(HostImport, MembersFromTheHostsAnswers) {
  FakeClass c;
  c.name = "p/Members";
  c.size = 24;
  c.vcount = 7;
  c.fields = {{"count", "I", 0x2, {}, 8}, {"next", "Lp/Members;", 0x40, {}, 12}};
  c.statics = {{"NAME", "Ljava/lang/String;", 0x19, {}, 0}};
  c.methods = {{"<init>", "(IJ)V", 1, {}, static_cast<std::uint32_t>(-1)},
               {"get", "(IJ)[Ljava/lang/String;", 1, {"java/lang/InterruptedException"}, 5}};
  c.staticMethods = {{"<clinit>", "()V", 0x8, {}, 0}, {"make", "(Z)Lp/Members;", 0x9, {}, 0}};
  FakeHost::Get().Add(c);
  std::int32_t m = Import("p/Members", 1);
  struct_rec* rec = Record(m);
  EXPECT_EQ(rec->extent, 7);
  EXPECT_EQ(pcO::ClassSizeOf(rec->obj), 24);

  std::vector<object_rec*> fields = List(rec->members);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->name->Text(), "count");
  EXPECT_EQ(fields[0]->type, pcO::java.intType);
  EXPECT_EQ(fields[0]->xtags, 0x2u | 0x40000u);
  EXPECT_EQ(fields[0]->tags & 0x4u, 0u);  // private: not exported
  EXPECT_EQ(pcO::FieldOffsetOf(fields[0]), 8);
  EXPECT_EQ(fields[1]->type, pcO::ClassPointerTypeOf(m));
  EXPECT_NE(fields[1]->tags & 0x10000000u, 0u);  // volatile
  EXPECT_EQ(fields[1]->tags & 0x4u, 0x4u);
  EXPECT_EQ(pcO::FieldOffsetOf(fields[1]), 12);

  object_rec* name = Method(m, "NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->mode, pcK::ob_var);
  EXPECT_EQ(name->xtags, 0x19u | 0x40000u | 0x4000u);
  EXPECT_EQ(name->type, pcO::ClassPointerTypeOf(Import("java/lang/String", 2)));

  object_rec* init = Method(m, "<init>");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->mode, pcK::ob_xproc);
  EXPECT_NE(init->xtags & 0x40u, 0u);
  EXPECT_EQ(init->type->base, pcO::ClassPointerTypeOf(m));  // whatever the descriptor says
  std::vector<object_rec*> params = List(init->type->members);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0]->name->Text(), "this");
  EXPECT_EQ(params[1]->name->Text(), "");
  EXPECT_EQ(params[1]->type, pcO::java.intType);
  EXPECT_EQ(params[2]->type, pcO::java.longType);
  for (object_rec* p : params) EXPECT_EQ(p->tags & 0x2u, 0x2u);
  EXPECT_EQ(init->type->len, -1);
  EXPECT_EQ(init->lang, 8);
  EXPECT_EQ(init->type->lang, 8);

  object_rec* get = Method(m, "get");
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(nc::Guard<pcO::eobject_rec>(get)->descriptor->Text(), "(IJ)[Ljava/lang/String;");
  EXPECT_EQ(get->type->len, 5);
  EXPECT_EQ(get->type->base->mode, pcK::ty_pointer);
  ASSERT_NE(get->type->use, nullptr);
  EXPECT_EQ(get->type->use->flags, 0x48u);
  EXPECT_EQ(get->type->use->obj, Record(Import("java/lang/InterruptedException", 2))->obj);

  object_rec* clinit = Method(m, "<clinit>");
  ASSERT_NE(clinit, nullptr);
  EXPECT_EQ(clinit->mode, pcK::ob_proc);
  EXPECT_EQ(clinit->xtags & 0x40000u, 0u);
  EXPECT_NE(clinit->xtags & 0x4000u, 0u);
  object_rec* make = Method(m, "make");
  ASSERT_NE(make, nullptr);
  EXPECT_EQ(List(make->type->members).size(), 1u);  // no "this"
  EXPECT_EQ(make->type->base, pcO::ClassPointerTypeOf(m));
  EXPECT_NE(Module(m)->type->flags & 0x800000u, 0u);
}

// A class named by a member of a level-1 class is only a stub, and the host
// is asked the four questions of a stub about it.
TEST_F(HostImport, DescriptorClassesOfALevelOneClassAreStubs) {
  FakeClass c;
  c.name = "p/User";
  c.fields = {{"other", "Lp/Other;", 1, {}, 0}};
  FakeClass other;
  other.name = "p/Other";
  other.methods = {{"x", "()V", 1, {}, 0}};
  FakeHost::Get().Add(c);
  FakeHost::Get().Add(other);
  Import("p/User", 1);
  EXPECT_EQ(Calls("p/Other"), (std::vector<std::string>{"FindClass", "ClassDepth", "ClassFlags", "ClassDllName"}));
}

TEST_F(HostImport, DeclaringAndNestedClassesAreNamedWithTheirUsage) {
  FakeClass outer;
  outer.name = "p/Outer";
  outer.inner = {"p/Outer$In"};
  FakeClass in;
  in.name = "p/Outer$In";
  in.outer = "p/Outer";
  FakeHost::Get().Add(outer);
  FakeHost::Get().Add(in);
  std::int32_t m = Import("p/Outer$In", 1);
  std::int32_t o = Import("p/Outer", 2);
  bool found = false;
  for (pcK::usage_rec* u = Module(m)->type->use; u != nullptr; u = u->next)
    if (u->obj == Module(o)) {
      EXPECT_EQ(u->flags, 0x18u);
      found = true;
    }
  EXPECT_TRUE(found);
  Import("p/Outer", 1);
  found = false;
  for (pcK::usage_rec* u = Module(o)->type->use; u != nullptr; u = u->next)
    if (u->obj == Module(m)) {
      EXPECT_EQ(u->flags, 0x28u);
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST_F(HostImport, MalformedAnswersAreInternalFailures) {
  FakeClass c;
  c.name = "p/Bad";
  c.methods = {{"m", "V", 1, {}, 0}};
  FakeHost::Get().Add(c);
  EXPECT_THROW(Import("p/Bad", 1), nc::InternalFailure);
  FakeClass d;
  d.name = "p/NoSuper";
  d.superName = "p/Missing";
  FakeHost::Get().Add(d);
  EXPECT_THROW(Import("p/NoSuper", 1), nc::InternalFailure);
  EXPECT_EQ(Message(), "class not found: p/Missing");
}

// Descriptions the library cannot build on stop the import with a fault
// whose text names the class: before, a handle without a name became a
// class without a name that was its own superclass (endless recursion), and
// a cycle of superclasses was accepted.
TEST_F(HostImport, DescriptionsThatCannotBeBuiltOnAreHostFaults) {
  auto describe = [](FakeHost& host) {
    auto add = [&](const char* name, const char* super, std::vector<std::string> interfaces = {},
                   std::uint32_t flags = 0x21) {
      FakeClass c;
      c.name = name;
      c.superName = super;
      c.interfaces = std::move(interfaces);
      c.flags = flags;
      host.Add(c);
    };
    add("p/Y", "java/lang/String");
    host.classes["java/lang/String"].superName = "p/Y";
    add("p/Self", "p/Self");
    add("p/I", "java/lang/Object", {"p/J"}, 0x601);
    add("p/J", "java/lang/Object", {"p/I"}, 0x601);
    add("p/Orphan", "");
    host.foundAs["p/Nameless"] = 999;                // a handle the host cannot name
    host.foundAs["p/Alias"] = host.Handle("p/Y");    // the handle of another class
    FakeClass badField;
    badField.name = "p/BadField";
    badField.fields = {{"f", "X", 1, {}, 0}};
    host.Add(badField);
  };
  struct Case {
    const char* name;
    std::string message;
  } const cases[] = {
      {"java/lang/String", "class java/lang/String is its own superclass (java/lang/String -> p/Y -> java/lang/String)"},
      {"p/Self", "class p/Self is its own superclass (p/Self -> p/Self)"},
      {"p/I", "class p/I is its own superinterface (p/I -> p/J -> p/I)"},
      {"p/Orphan", "class p/Orphan: the host names no class for its superclass (handle 0)"},
      {"p/Nameless", "class p/Nameless: the host names no class for its handle 999"},
      {"p/Alias", "class p/Alias: the host's handle 4 names p/Y"},
      {"p/BadField", "class p/BadField: the host describes field f by the descriptor \"X\", which does not parse"},
      // Every method table has the root class's finalize() entry: before,
      // the class descriptor stopped with an internal failure.
      {"java/lang/Object", "class java/lang/Object: the host describes no instance method finalize()V, and every "
                           "class's method table has its finalize() entry"},
      {"java/lang/Object", "class java/lang/Object: the host gives its method finalize()V no slot of the method "
                           "table (-1), and every class's table has its finalize() entry"},
  };
  int objectCase = 0;
  for (const Case& c : cases) {
    TearDown();  // each case in a library of its own
    SetUp();
    describe(FakeHost::Get());
    if (std::string(c.name) == "java/lang/Object") {
      std::vector<FakeMember>& methods = FakeHost::Get().classes["java/lang/Object"].methods;
      auto finalize = std::find_if(methods.begin(), methods.end(), [](const FakeMember& m) { return m.name == "finalize"; });
      ASSERT_NE(finalize, methods.end());
      if (objectCase++ == 0) methods.erase(finalize);
      else finalize->offsetOrSlot = 0xFFFFFFFFu;
    }
    try {
      Import(c.name, 1);
      ADD_FAILURE() << c.name << " was imported";
    } catch (const TDObjectsLoader::HostFault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.message) << c.name;
    }
  }
}

// Through Compile, the fault is the compilation's message, with the class
// being compiled; before, the superclass cycle String -> p/Y -> String made
// Compile answer success.
TEST_F(HostImport, HostFaultsFailTheCompilation) {
  FakeClass y;
  y.name = "p/Y";
  y.superName = "java/lang/String";
  FakeHost::Get().Add(y);
  FakeHost::Get().classes["java/lang/String"].superName = "p/Y";
  ASSERT_TRUE(Prepare(ClassBuilder("Foo", "p/Y").Build()));
  EXPECT_FALSE(xcJIT::Compile(&FakeHost::Table()));
  EXPECT_EQ(Message(), "class p/Y is its own superclass (p/Y -> java/lang/String -> p/Y) (while compiling Foo)");
}

// The host's buffers are read up to their size, terminated or not.
TEST(HostBuffers, TextStopsAtTheBufferEnd) {
  nc::String full = TDObjectsLoader::BufferText([](char* b) { std::memset(b, 'a', NATCOMP_BUFFER_SIZE); });
  EXPECT_EQ(full->TextLength(), NATCOMP_BUFFER_SIZE);
  nc::String empty = TDObjectsLoader::BufferText([](char*) {});
  EXPECT_EQ(empty->TextLength(), 0);
}

}  // namespace
}  // namespace xcjit_test
