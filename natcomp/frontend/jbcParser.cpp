// The bytecode front-end object and the front end's options.
#include "natcomp/frontend/jbcParser.h"

#include "natcomp/env/xcStr.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Module.h"

namespace jbcParser {

jbcpars_rec* parser = nullptr;
void (*translatorIni)() = nullptr;
void (*translateClass)(std::int32_t mno) = nullptr;

namespace {

constexpr char kName[] = "KOV (bc) v2.0";
// The accepted alignments 0, 1, 2, 4, 8 and 16 as a set of bit numbers.
constexpr std::uint32_t kAlignments = 0x10117;

xiEnv::ConfigDesc* Config() { return nc::Nil(xiEnv::config); }

void AlignmentChanged(nc::String& value) {
  if (value == nullptr) {
    pcO::typeAlignment = 0;
    return;
  }
  std::int32_t n = 0;
  if (xcStr::StrToInt(value->span(), n) && n >= 0 && n <= 31 && ((kAlignments >> n) & 1) != 0) {
    pcO::typeAlignment = static_cast<std::uint8_t>(n);
    return;
  }
  nc::Nil(xiEnv::errors)->ErrorMsg(xiEnv::nullPos, 162, nc::Args{"ALIGNMENT", kAlignments, value});
}

nc::String InputFileName() {
  xiFiles::SymManagerDesc* m = xiFiles::symManager;
  if (m != nullptr && m->file != nullptr && m->file->name != nullptr) return m->file->name;
  if (JavaClassParser::channel != nullptr && JavaClassParser::channel->name != nullptr)
    return JavaClassParser::channel->name;
  return nc::StrOf("");
}

}  // namespace

void jbcpars_rec::ReadDependencies(const std::function<void(std::span<const char>)>& report) {
  if (!JavaClassParser::ReadClass(source, false)) {
    // A failed read leaves nothing on the class list: the head would be an
    // older class, so there is nothing of this one to scan.
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, 424, nc::Args{InputFileName()});
    return;
  }
  JavaClassParser::ClassInfo* cls = nc::Nil(JavaClassParser::classList);
  const auto& pool = cls->constantPool;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    if (pool[i].tag != JavaClassParser::kClass) continue;
    nc::String name = jbcFront::CpString(cls, pool[i].index2);
    if (name == nullptr || name->Text().starts_with('[')) continue;
    report(name->span());
  }
}

bool jbcpars_rec::Ready() { return true; }

void jbcpars_rec::BeginUnit(xiFiles::SymFileDesc* channel, std::int32_t value) {
  nc::Nil(xiEnv::info)->SetPhase(1);
  nc::Guard<xiFiles::SymFileDesc>(channel);
  source = channel;
  unitValue = value;
  pcO::ReadOptions(jbcFront::CurrentPos);
  jbcFront::ini();
  ExtraPass::initConst = jbcFront::optInitConst;
  ExtraPass::genAsserts = Config()->OptionValue(nc::Chars("genasserts"));
  nc::Nil(translatorIni)();
}

void jbcpars_rec::BuildObjects() {
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  info->SetPhase(2);
  info->unit = jbcFront::LoadClassObjects(source);
}

void jbcpars_rec::GenerateCode() {
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  info->SetPhase(3);
  std::int32_t mno = info->unit;
  pcK::cur_mod = mno;
  info->counter = nc::Nil(source)->Length();
  nc::Nil(translateClass)(mno);
  ExtraPass::GenClassCode(mno, unitValue);
  ExtraPass::GenerateModule(mno);
}

void jbcpars_rec::Finish() {}

void Set() {
  jbcFront::Set();
  parser = nc::New<jbcpars_rec>();
  parser->Register(4, nc::Chars(kName), sizeof kName);
  xiEnv::ConfigDesc* config = Config();
  config->NewEquation(nc::Chars("RTSSYMFILE"));
  config->NewEquation(nc::Chars("SYMFILE"));
  config->NewActiveEquation(nc::Chars("ALIGNMENT"), AlignmentChanged);
  config->NewOption(nc::Chars("WHILETOFOR"), true, -1);
  config->NewOption(nc::Chars("WOFF319"), true, -1);
  config->NewOption(nc::Chars("WOFF325"), true, -1);
  config->NewOption(nc::Chars("XDEBUG"), false, -1);
  config->NewOption(nc::Chars("DYNLINK_NATIVES"), true, -1);
  pcO::InitObjectStore(3, jbcFront::CurrentPos);
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  pcO::Init();
  JavaClassParser::Init();
  jbcFront::Init();
  ExtraPass::Init();
}

}  // namespace jbcParser
