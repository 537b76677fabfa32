// Test support of structure recovery: a method of a fixture class
// translated, its structures recovered and its body lowered, as the class
// translation does it for every method.
#pragma once

#include <string>

#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/translate/DataFlow_internal.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace tr_test {

// A procedure object of a static method of that descriptor, with one
// parameter object per parameter (after the receiver of type `receiver`
// when that is not empty).
inline pcK::object_rec* StaticProc(const std::string& descriptor, const std::string& receiver = "") {
  auto* proc = nc::New<pcK::object_rec>();
  proc->mode = pcK::ob_xproc;
  auto* type = nc::New<pcK::struct_rec>();
  type->mode = pcK::ty_proctype;
  proc->type = type;
  pcK::object_rec** at = &type->members;
  const nc::String text = nc::StrOf(descriptor);  // the parameters are views of it
  std::vector<std::string_view> params = DataFlow::ParamSigs(text);
  if (!receiver.empty()) params.insert(params.begin(), receiver);
  for (std::string_view p : params) {
    auto* o = nc::New<pcK::object_rec>();
    o->mode = pcK::ob_var;
    o->type = DataFlow::SigType(tr_test::enteredClass, nc::StrOf(std::string(p)));
    *at = o;
    at = &o->next;
  }
  return proc;
}

// Method i of the class lowered: its nd_block.  `first` receives
// the head of its operator list after recovery.  The method's exception
// variables are numbered on in classState, when given, else from 0.
inline pcK::node_rec* LowerStatic(DataFlow::ClassInfo* cls, std::size_t i, DataFlow::OperatorDesc** first = nullptr,
                                  ControlFlow::ClassTranslation* classState = nullptr) {
  ControlFlow::ClassTranslation fresh;
  jbcFront::currentLine = xiEnv::kNoLine;
  const std::string receiver =
      (cls->methods[i].accessFlags & 0x0008) != 0 ? "" : "L" + Str(DataFlow::ClassNameAt(cls, cls->thisClass)) + ";";
  pcK::object_rec* proc = StaticProc(Str(DataFlow::GetCPValue(cls, cls->methods[i].descriptorIndex)), receiver);
  DataFlow::OperatorDesc* list = DataFlow::MakeDataFlow(cls, static_cast<std::int32_t>(i), tr_test::enteredClass);
  EXPECT_NE(list, nullptr);
  DataFlow::MethodState& st = *DataFlow::Current();
  st.proc = proc;
  st.inConstructor = Str(DataFlow::GetCPValue(cls, cls->methods[i].nameIndex)) == "<init>";
  ControlFlow::RecoverStructures(list, classState != nullptr ? *classState : fresh);
  if (first != nullptr) *first = list;
  DataFlow::DeclareTemps(st, proc->type);
  return DataFlow::GenMethodBody(st, list);
}

}  // namespace tr_test
