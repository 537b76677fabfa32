// Layout agreement between the two ways a class reaches the compiler: a
// class handed over is built from its bytecode and prepared by the front
// end; the same class described by the host (natc's describer) comes with
// the host's layout answers.  Both must give the same inheritance depth,
// virtual-table size, method slots, instance size and field offsets.
//
// The fixtures (tests/layout/) cover fields of every size and both kinds of
// reference, overrides in the same and in another package, private, final,
// static and constructor methods, interface methods copied into an abstract
// class, and a class below a JDK class that the host describes.
//
// The library places instance fields in its code generator, which lays out
// a record's fields from the base record's size (decreasing alignment and
// size, holes filled by smaller fields) and keeps the size and offsets the
// host recorded for the classes it describes.  The test asks the code
// generator's own record layout for both.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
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

const char* const kFixtures[] = {"layout/Named",  "layout/Measured", "layout/Shape",       "layout/Circle",
                                 "layout/Ring",   "layout/Failure",  "layout/other/Blob"};

std::string Text(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

class LayoutAgreement : public InProcessLibrary {
protected:
  void SetUp() override {
    const std::string fixtures = NC_LAYOUT_CLASSES;
    NC_NEED(std::filesystem::exists(fixtures + "/layout/Shape.class") &&
                std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
            "no fixtures or no JDK classes");
    InProcessLibrary::SetUp();
    host::ClassPath path;
    ASSERT_TRUE(path.Add(fixtures));
    ASSERT_TRUE(path.Add(NC_JDK_CLASSES));
    describer_ = std::make_unique<host::Describer>(std::move(path));
    host::SetDescriber(describer_.get());
    xcJIT::hostTable = &host::HostTable();

    NatNotifier notifier{[](const char*) {}};
    for (const char* name : kFixtures) {
      std::vector<std::uint8_t> bytes = FileBytes(fixtures + "/" + name + ".class");
      ASSERT_TRUE(xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())))
          << name << ": " << Message();
    }
  }
  void TearDown() override {
    host::SetDescriber(nullptr);
    InProcessLibrary::TearDown();
  }

  static std::string Message() {
    const char* m = xcJIT::GetErrorMessage();
    return m == nullptr ? "<none>" : m;
  }

  // The class record of a handed-over class, loaded and prepared.
  struct_rec* Prepared(const char* name) {
    std::int32_t m = xcJIT::ImportClass(nc::Chars(name), 0);
    if (m < 0) return nullptr;
    struct_rec* rec = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(m)]);
    ExtraPass::PrepareClass(rec);
    return rec;
  }

  // The instance size and the field offsets, in member order, of a record
  // as the code generator lays it out.
  static std::int32_t LaidOut(struct_rec* rec, std::vector<std::int32_t>* offsets = nullptr) {
    std::int32_t size = opDef::record_size(rec);
    if (offsets != nullptr)
      for (object_rec* f = rec->members; f != nullptr; f = f->next) offsets->push_back(opDef::get_obj_info(nullptr, f));
    return size;
  }

  std::unique_ptr<host::Describer> describer_;
};

TEST_F(LayoutAgreement, HandedOverAndDescribedClassesAgree) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    struct_rec* rec = Prepared(name);
    ASSERT_NE(rec, nullptr) << Message();
    const host::Described* d = describer_->Get(describer_->Find(name));
    ASSERT_NE(d, nullptr);

    EXPECT_EQ(rec->len, d->depth) << "depth";
    EXPECT_EQ(rec->extent, d->slots) << "virtual-table size";

    // Every declared instance method: the host's slot is the front end's.
    std::size_t declared = 0;
    for (object_rec* m = rec->locals; m != nullptr; m = m->next) {
      if ((m->tags & 0x08000000u) != 0) continue;  // copied from an interface
      auto* em = nc::Guard<pcO::eobject_rec>(m);
      ++declared;
      bool found = false;
      for (std::size_t i = 0; i < d->instanceMethods.size(); ++i) {
        if (d->instanceMethods[i]->name != Text(em->name) || d->instanceMethods[i]->descriptor != Text(em->descriptor))
          continue;
        found = true;
        EXPECT_EQ(m->type->len, d->methodSlots[i]) << Text(em->name) << Text(em->descriptor);
      }
      EXPECT_TRUE(found) << Text(em->name) << Text(em->descriptor);
    }
    EXPECT_EQ(declared, d->instanceMethods.size());
    // Slots in one class are distinct.
    std::vector<std::int32_t> slots;
    for (object_rec* m = rec->locals; m != nullptr; m = m->next)
      if (m->type->len >= 0) slots.push_back(m->type->len);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end());

    if ((d->file.flags & host::kAccInterface) != 0) continue;
    std::vector<std::int32_t> offsets;
    EXPECT_EQ(LaidOut(rec, &offsets), d->instanceSize) << "instance size";
    EXPECT_EQ(offsets, d->fieldOffsets) << "field offsets";
  }
  EXPECT_EQ(xcJIT::GetErrorMessage(), nullptr) << Message();
}

// What the fixtures are there for, so that agreement is not reached by both
// sides being wrong the same way.
TEST_F(LayoutAgreement, FixturesCoverTheRules) {
  auto slotOf = [](struct_rec* rec, const std::string& name, const std::string& desc) {
    for (object_rec* m = rec->locals; m != nullptr; m = m->next) {
      auto* em = nc::Guard<pcO::eobject_rec>(m);
      if (Text(em->name) == name && Text(em->descriptor) == desc) return m->type->len;
    }
    return -100;
  };
  struct_rec* shape = Prepared("layout/Shape");
  struct_rec* circle = Prepared("layout/Circle");
  struct_rec* ring = Prepared("layout/Ring");
  struct_rec* blob = Prepared("layout/other/Blob");
  struct_rec* failure = Prepared("layout/Failure");
  ASSERT_TRUE(shape && circle && ring && blob && failure) << Message();

  EXPECT_EQ(shape->len, 1);  // below java/lang/Object
  EXPECT_EQ(ring->len, 3);
  EXPECT_EQ(failure->len, 3);  // below Object, Throwable and Exception
  // Overrides share the slot; private, final and constructors have none.
  EXPECT_EQ(slotOf(circle, "area", "()D"), slotOf(shape, "area", "()D"));
  EXPECT_EQ(slotOf(ring, "area", "()D"), slotOf(shape, "area", "()D"));
  EXPECT_EQ(slotOf(circle, "packageRank", "()I"), slotOf(shape, "packageRank", "()I"));
  EXPECT_EQ(slotOf(shape, "secret", "()I"), -1);
  EXPECT_EQ(slotOf(circle, "secret", "()I"), -1);
  EXPECT_EQ(slotOf(shape, "fixed", "()I"), -1);
  EXPECT_EQ(slotOf(ring, "shrink", "()V"), -1);
  EXPECT_EQ(slotOf(circle, "<init>", "(D)V"), -1);
  // A package-private method is not overridden from another package.
  std::int32_t blobRank = slotOf(blob, "packageRank", "()I");
  EXPECT_GE(blobRank, shape->extent);
  // The interface method that Shape leaves abstract is copied and numbered.
  EXPECT_GE(slotOf(shape, "name", "()Ljava/lang/String;"), 0);
  EXPECT_EQ(slotOf(circle, "name", "()Ljava/lang/String;"), slotOf(shape, "name", "()Ljava/lang/String;"));
  // Interface references take 8 bytes: Circle's fields start after Shape's.
  EXPECT_GT(LaidOut(circle), LaidOut(shape));
  EXPECT_GT(LaidOut(failure), pcO::ClassSizeOf(failure->base->obj));

  // A bridge method of a described class (Writer's append for Appendable,
  // flag 0x0040) is a virtual method with a slot of its own, apart from
  // the method it bridges to; no constructor.
  const host::Described* writer = describer_->Get(describer_->Find("java/io/Writer"));
  ASSERT_NE(writer, nullptr);
  auto hostSlot = [&](const std::string& desc) {
    for (std::size_t i = 0; i < writer->instanceMethods.size(); ++i)
      if (writer->instanceMethods[i]->name == "append" && writer->instanceMethods[i]->descriptor == desc)
        return writer->methodSlots[i];
    return -100;
  };
  const std::int32_t bridge = hostSlot("(Ljava/lang/CharSequence;)Ljava/lang/Appendable;");
  EXPECT_GE(bridge, 0);
  EXPECT_GE(hostSlot("(Ljava/lang/CharSequence;)Ljava/io/Writer;"), 0);
  EXPECT_NE(bridge, hostSlot("(Ljava/lang/CharSequence;)Ljava/io/Writer;"));
}

}  // namespace
}  // namespace e2e
