// The procedure escape analysis: the eligibility scan, alias groups built
// by a walk over the statements, calls followed into their callees, the
// escape log and the known-safe natives.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/treeopt/pcSafe.h"

namespace pcSafe {

using namespace pcK;

namespace {

nc::Arena scratch;

// ---------------------------------------------------------------------------
// The built-in known-safe list: natives that never keep their arguments.
// Each entry is class.name+descriptor, "*" separating them.

constexpr const char* kKnownSafeText =
    "*java/lang/Class.isInstance+(Ljava/lang/Object;)Z"
    "*java/lang/Class.isAssignableFrom+(Ljava/lang/Class;)Z"
    "*java/lang/Class.getPrimitiveClass+(Ljava/lang/String;)Ljava/lang/Class;"
    "*java/lang/Object.getClass+()Ljava/lang/Class;"
    "*java/lang/Object.hashCode+()I"
    "*java/lang/Object.clone+()Ljava/lang/Object;"
    "*java/lang/System.arraycopy+(Ljava/lang/Object;ILjava/lang/Object;II)V"
    "*java/lang/System.identityHashCode+(Ljava/lang/Object;)I"
    "*java/lang/System.initProperties+(Ljava/util/Properties;)Ljava/util/Properties;"
    "*java/lang/System.mapLibraryName+(Ljava/lang/String;)Ljava/lang/String;"
    "*java/lang/Runtime.freeMemory+()J"
    "*java/lang/Runtime.totalMemory+()J"
    "*java/lang/Runtime.gc+()V"
    "*java/lang/Runtime.traceInstructions+(Z)V"
    "*java/lang/Runtime.traceMethodCalls+(Z)V"
    "*java/lang/Throwable.fillInStackTrace+()Ljava/lang/Throwable;"
    "*java/lang/Thread.countStackFrames+()I"
    "*java/lang/Thread.isAlive+()Z"
    "*java/lang/Thread.interrupt0+()V"
    "*java/lang/Thread.isInterrupted+(Z)Z"
    "*java/lang/Thread.suspend0+()V"
    "*java/lang/Thread.resume0+()V"
    "*java/lang/Thread.setPriority0+(I)V"
    "*java/lang/reflect/Array.getLength+(Ljava/lang/Object;)I"
    "*java/lang/reflect/Array.multiNewArray+(Ljava/lang/Class;[I)Ljava/lang/Object;"
    "*java/lang/reflect/Array.get+(Ljava/lang/Object;I)Ljava/lang/Object;"
    "*java/lang/reflect/Array.getBoolean+(Ljava/lang/Object;I)Z"
    "*java/lang/reflect/Array.getByte+(Ljava/lang/Object;I)B"
    "*java/lang/reflect/Array.getChar+(Ljava/lang/Object;I)C"
    "*java/lang/reflect/Array.getShort+(Ljava/lang/Object;I)S"
    "*java/lang/reflect/Array.getInt+(Ljava/lang/Object;I)I"
    "*java/lang/reflect/Array.getLong+(Ljava/lang/Object;I)J"
    "*java/lang/reflect/Array.getFloat+(Ljava/lang/Object;I)F"
    "*java/lang/reflect/Array.getDouble+(Ljava/lang/Object;I)D"
    "*java/lang/reflect/Array.setBoolean+(Ljava/lang/Object;IZ)V"
    "*java/lang/reflect/Array.setByte+(Ljava/lang/Object;IB)V"
    "*java/lang/reflect/Array.setChar+(Ljava/lang/Object;IC)V"
    "*java/lang/reflect/Array.setShort+(Ljava/lang/Object;IS)V"
    "*java/lang/reflect/Array.setInt+(Ljava/lang/Object;II)V"
    "*java/lang/reflect/Array.setLong+(Ljava/lang/Object;IJ)V"
    "*java/lang/reflect/Array.setFloat+(Ljava/lang/Object;IF)V"
    "*java/lang/reflect/Array.setDouble+(Ljava/lang/Object;ID)V"
    "*java/lang/reflect/Field.get+(Ljava/lang/Object;)Ljava/lang/Object;"
    "*java/lang/reflect/Field.getBoolean+(Ljava/lang/Object;)Z"
    "*java/lang/reflect/Field.getByte+(Ljava/lang/Object;)B"
    "*java/lang/reflect/Field.getChar+(Ljava/lang/Object;)C"
    "*java/lang/reflect/Field.getShort+(Ljava/lang/Object;)S"
    "*java/lang/reflect/Field.getInt+(Ljava/lang/Object;)I"
    "*java/lang/reflect/Field.getLong+(Ljava/lang/Object;)J"
    "*java/lang/reflect/Field.getFloat+(Ljava/lang/Object;)F"
    "*java/lang/reflect/Field.getDouble+(Ljava/lang/Object;)D"
    "*java/lang/reflect/Field.setBoolean+(Ljava/lang/Object;Z)V"
    "*java/lang/reflect/Field.setByte+(Ljava/lang/Object;B)V"
    "*java/lang/reflect/Field.setChar+(Ljava/lang/Object;C)V"
    "*java/lang/reflect/Field.setShort+(Ljava/lang/Object;S)V"
    "*java/lang/reflect/Field.setInt+(Ljava/lang/Object;I)V"
    "*java/lang/reflect/Field.setLong+(Ljava/lang/Object;J)V"
    "*java/lang/reflect/Field.setFloat+(Ljava/lang/Object;F)V"
    "*java/lang/reflect/Field.setDouble+(Ljava/lang/Object;D)V"
    "*java/lang/Compiler.compileClasses+(Ljava/lang/String;)Z"
    "*java/lang/Compiler.command+(Ljava/lang/Object;)Ljava/lang/Object;"
    "*java/lang/ClassLoader.findLoadedClass+(Ljava/lang/String;)Ljava/lang/Class;"
    "*java/lang/ClassLoader.resolveClass0+(Ljava/lang/Class;)V"
    "*java/lang/ClassLoader.findBootstrapClass+(Ljava/lang/String;)Ljava/lang/Class;"
    "*java/lang/ClassLoader$NativeLibrary.load+(Ljava/lang/String;)V"
    "*java/lang/ClassLoader$NativeLibrary.find+(Ljava/lang/String;)J"
    "*java/lang/ClassLoader$NativeLibrary.unload+()V"
    "*java/lang/Package.getSystemPackage0+(Ljava/lang/String;)Ljava/lang/String;"
    "*java/lang/SecurityManager.getClassContext+()[Ljava/lang/Class;"
    "*java/lang/SecurityManager.currentClassLoader0+()Ljava/lang/ClassLoader;"
    "*java/lang/SecurityManager.classDepth+(Ljava/lang/String;)I"
    "*java/lang/SecurityManager.classLoaderDepth0+()I"
    "*java/lang/SecurityManager.currentLoadedClass0+()Ljava/lang/Class;"
    "*sun/misc/Signal.findSignal+(Ljava/lang/String;)I"
    "*sun/misc/MessageUtils.toStderr+(Ljava/lang/String;)V"
    "*sun/misc/MessageUtils.toStdout+(Ljava/lang/String;)V"
    "*";

std::vector<std::string> knownSafe;

// Byte order of unsigned characters up to the first difference.
bool Greater(const std::string& a, const std::string& b) {
  return std::strcmp(a.c_str(), b.c_str()) > 0;
}

// ---------------------------------------------------------------------------
// Type sets and common tests

bool IsRefType(const struct_rec* t) {
  return t != nullptr && (t->mode == ty_pointer || t->mode == ty_AA || t->mode == ty_longlongint);
}

bool IsRefResult(const struct_rec* t) { return t != nullptr && (t->mode == ty_pointer || t->mode == ty_longlongint); }

bool IsTrackedFieldObject(const State& st, const object_rec* o) {
  return st.fieldTracking && st.topLevel != nullptr && o != nullptr && o->mode == ob_field &&
         ((o->xtags & 0x2) != 0 || (o->tags & 0x4000000) != 0) && o->mno == st.topLevel->mno;
}

bool IsTrackedField(const State& st, const node_rec* n) { return n->mode == nd_field && IsTrackedFieldObject(st, n->obj); }

bool IsJNew(const node_rec* n) {
  return n != nullptr && n->mode == nd_sproc && n->sub == sp_jnew && (n->nflags & nf_not_stackable) == 0;
}

bool IsLocalRefObject(const State& st, object_rec* proc, object_rec* o) {
  if (IsTrackedFieldObject(st, o)) return true;
  return o != nullptr && IsRefType(o->type) && pcMix::IsParamOrLocal(nc::Nil(proc->type), o);
}

bool IsLocalRef(const State& st, object_rec* proc, node_rec* n) {
  if (n == nullptr) return false;
  if (n->mode == nd_field) return IsTrackedFieldObject(st, n->obj);
  return n->mode == nd_var && IsLocalRefObject(st, proc, n->obj);
}

// The member that stands for a node: a variable or tracked field by its
// object, anything else by the node itself.
irobject_rec* ItemOf(const State& st, node_rec* n) {
  if (n->mode == nd_var || IsTrackedField(st, n)) return n->obj;
  return n;
}

// Whether a value of the type can be a reference: not for the Java
// primitives other than long, whose mode the interface reference shares.
bool MayBeReference(const struct_rec* t) { return t == nullptr || t->mode == ty_void || IsRefType(t); }

bool IsConstructorCall(const node_rec* n) {
  return n != nullptr && n->mode == nd_call && n->obj != nullptr && (n->obj->xtags & 0x40) != 0;
}

// The statements of a procedure body, NIL when it has none.
node_rec* BodyStatements(object_rec* proc) {
  node_rec* body = proc->val;
  if (body == nullptr || body->r == nullptr) return nullptr;
  if (body->r->mode == nd_block && body->r->r == nullptr && body->r->next == nullptr) return nullptr;
  return body->r;
}

// Skips the conversions, casts and guards around an expression.
node_rec* SkipConversions(node_rec* n) {
  while (n != nullptr && ((n->mode == nd_unary && (n->sub == su_conv || n->sub == su_cast)) || n->mode == nd_guard))
    n = n->l;
  return n;
}

// The record a class type stands for: a pointer for its base; an array
// for java/lang/Object's record.
struct_rec* ReceiverRecord(struct_rec* t) {
  if (t == nullptr) return nullptr;
  if (t->mode == ty_pointer) t = t->base;
  if (t != nullptr && (t->mode == ty_array_of || t->mode == ty_array || t->mode == ty_SS))
    return pcMix::ObjectClassType();
  NC_ASSERT(t != nullptr && t->mode == ty_record);
  return t;
}

// The formal parameters: the parameter chain after its hidden first entry.
object_rec* Formals(object_rec* p) {
  struct_rec* t = p == nullptr ? nullptr : p->type;
  return t == nullptr ? nullptr : pcMix::NextObject(t->members);
}

bool IsInterfaceMethod(object_rec* m) {
  if ((m->xtags & 0x200) != 0) return true;
  struct_rec* host = m->host;
  if (host != nullptr && host->obj != nullptr && (host->obj->xtags & 0x200) != 0) return true;
  if (m->mno >= 0 && static_cast<std::size_t>(m->mno) < mods.size() && mods[static_cast<std::size_t>(m->mno)] != nullptr)
    return (mods[static_cast<std::size_t>(m->mno)]->xtags & 0x200) != 0;
  return false;
}

// The finalizer test: the first "finalize" method with the receiver as
// its only parameter, searched from the class towards the root, must be
// the root class's.
bool HasRootFinalizer(struct_rec* t) {
  if (t == nullptr || t->mode != ty_record) return false;
  for (struct_rec* c = t; c != nullptr;) {
    NC_ASSERT(c->mode == ty_record);
    for (object_rec* m = c->locals; m != nullptr; m = m->next) {
      if (!IsProcMode(m->mode) || m->name == nullptr || m->name->Text() != "finalize") continue;
      object_rec* self = Formals(m);
      if (self == nullptr || self->next != nullptr || self->name == nullptr || self->name->Text() != "this") continue;
      if (c->base == nullptr && c->mno >= 0) pcO::CompleteModuleRead(c->mno);
      return c->base == nullptr;
    }
    if (c->base == nullptr && c->mno >= 0) pcO::CompleteModuleRead(c->mno);
    c = c->base;
  }
  return false;
}

bool SingleLength(const node_rec* n) { return n->r != nullptr && n->r->next == nullptr; }

// Whether the allocated object fits the frame: a constant-length array or
// a record below the limit; a run-time length is limited when it runs.
bool FitsFrame(const node_rec* n) {
  struct_rec* t = nc::Nil(n->type)->mode == ty_pointer ? n->type->base : nullptr;
  if (t == nullptr) return true;
  if (t->mode == ty_record) return nc::Nil(code)->TypeSize(3, t) < kMaxFrameObject;
  if (t->mode != ty_array_of || n->r == nullptr || n->r->mode != nd_value || n->r->val == nullptr) return true;
  value_rec* len = n->r->val;
  if (len->is_neg()) return true;
  std::int64_t bytes = static_cast<std::int64_t>(static_cast<std::uint32_t>(len->get_cardinal())) *
                           nc::Nil(code)->TypeSize(3, nc::Nil(t->base)) +
                       kArrayExtraSize;
  return bytes < kMaxFrameObject;
}

// ---------------------------------------------------------------------------
// Groups

void Merge(GRPLIST_REC*& groups, GRPLIST_REC* from, GRPLIST_REC* into) {
  if (from == into) return;
  IRLIST_REC** tail = &into->members;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = from->members;
  from->members = nullptr;
  into->escapes = into->escapes || from->escapes;
  into->returned = into->returned || from->returned;
  for (GRPLIST_REC** at = &groups; *at != nullptr; at = &(*at)->next)
    if (*at == from) {
      *at = from->next;
      break;
    }
}

// ---------------------------------------------------------------------------
// One analysis of one procedure

using Handler = std::function<void(node_rec*)>;

class Analysis {
public:
  Analysis(State& topLevel, object_rec* proc, GRPLIST_REC*& groups) : st(topLevel), proc_(proc), groups_(groups) {}

  void Run() {
    pcJCA::JCATREE* global = pcJCA::FindJcaNode('g', nc::Chars(""), true);
    extra_ = global == nullptr ? nullptr : pcJCA::GetJcaEquation(global, nc::Chars("KNOWN_SAFE"));
    node_rec* body = BodyStatements(proc_);
    top_ = proc_ == st.topLevel;
    if (top_) Scan(body, 1);
    Scan(body, 2);
    // The walk is flow-insensitive, but a call is decided on the groups
    // of its arguments as they are when the walk meets it: in a loop (or
    // before a backward jump) an argument may join an object's group only
    // further down (a call of x before x = new ...).  A first walk without
    // the calls builds every group; calls never join groups, they only
    // make them escape, so the second walk meets each call with the
    // groups complete.
    calls_ = false;
    Walk(body);
    calls_ = true;
    Walk(body);
  }

  bool synchronized = false;

private:
  State& st;  // the top-level analysis this one belongs to
  object_rec* proc_;
  GRPLIST_REC*& groups_;
  pcJCA::STRLIST* extra_ = nullptr;
  bool top_ = false;

  // ---- The eligibility scan ----

  int pass_ = 0;
  std::int32_t loops_ = 0;
  std::int32_t throws_ = 0;
  std::int32_t blocks_ = 0;
  node_rec* current_ = nullptr;
  std::unordered_map<node_rec*, node_rec*> backJumps_;  // label -> the goto back to it

  void Scan(node_rec* body, int pass) {
    pass_ = pass;
    loops_ = throws_ = blocks_ = 0;
    current_ = nullptr;
    ScanList(body, false);
  }

  void ScanList(node_rec* n, bool stored) {
    for (; n != nullptr; n = n->next) ScanNode(n, stored);
  }

  object_rec* AssignTarget(node_rec* a) {
    if (a->obj != nullptr) return a->obj;
    if (a->l != nullptr && (a->l->mode == nd_var || IsTrackedField(st, a->l))) return a->l->obj;
    return nullptr;
  }

  void ScanNode(node_rec* n, bool stored) {
    switch (n->mode) {
      case nd_while: case nd_repeat:
        ++loops_;
        ScanList(n->l, stored);
        ScanList(n->r, stored);
        --loops_;
        break;
      case nd_loop: case nd_for:
        ScanList(n->l, false);
        ++loops_;
        ScanList(n->r, stored);
        --loops_;
        break;
      case nd_exit:
        break;
      case nd_return:
        ScanList(n->l, stored);
        break;
      case nd_label:
        if (pass_ == 1) {
          if (loops_ == 0) n->nflags |= nf_not_stackable;
        } else {
          n->nflags &= ~nf_not_stackable;
          auto it = backJumps_.find(n);
          if (it != backJumps_.end()) {
            node_rec* g = it->second;
            NC_ASSERT(g->mode == nd_goto && g->l == n);
            g->nflags |= nf_not_stackable;
            backJumps_.erase(it);
            ++loops_;
          }
        }
        break;
      case nd_goto:
        if (pass_ == 1) {
          if (loops_ == 0 && n->l != nullptr && n->l->mode == nd_label && (n->l->nflags & nf_not_stackable) != 0)
            backJumps_[n->l] = n;
        } else if ((n->nflags & nf_not_stackable) != 0) {
          n->nflags &= ~nf_not_stackable;
          --loops_;
        }
        break;
      case nd_block: {
        bool inlined = n->val != nullptr;
        if (inlined) ++blocks_;
        ScanList(n->l, stored);
        ScanList(n->r, stored);
        if (inlined) --blocks_;
        break;
      }
      case nd_throw:
        ++throws_;
        ScanList(n->l, stored);
        ScanList(n->r, stored);
        --throws_;
        break;
      case nd_field: case nd_index:
        ScanList(n->l, false);
        ScanList(n->r, false);
        break;
      case nd_call: {
        node_rec* saved = current_;
        current_ = n;
        bool flag = stored && IsRefResult(n->type);
        ScanList(n->l, flag);
        ScanList(n->r, flag);
        current_ = saved;
        if (pass_ == 2) {
          node_rec* s = pcMix::StripConversions(n, 1);
          if (!IsJNew(s) && !IsLocalRef(st, proc_, s)) pcMix::StripConversions(n, 2);
        }
        break;
      }
      case nd_assign:
        if (pass_ == 1) {
          MarkCopied(n->r);
        } else {
          node_rec* saved = current_;
          current_ = n;
          ScanList(n->l, false);
          object_rec* t = AssignTarget(n);
          ScanList(n->r, stored || (t != nullptr && (t->marks & mark_copied) != 0));
          current_ = saved;
        }
        break;
      case nd_sproc:
        if (n->sub == sp_jnew && pass_ == 2) Classify(n, stored);
        ScanList(n->l, stored);
        ScanList(n->r, stored);
        break;
      default:
        ScanList(n->l, stored);
        if (pcMix::EntersSecond(n)) ScanList(n->r, stored);
        break;
    }
  }

  // Marks every local reference (and tracked field) whose value the
  // expression passes on.
  void MarkCopied(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_index:
          break;
        case nd_var:
          if (IsLocalRefObject(st, proc_, n->obj)) n->obj->marks |= mark_copied;
          break;
        case nd_field:
          if (IsTrackedField(st, n)) n->obj->marks |= mark_copied;
          MarkCopied(n->l);
          break;
        case nd_call:
          if (IsRefResult(n->type)) {
            MarkCopied(n->l);
            MarkCopied(n->r);
          }
          break;
        case nd_exit: case nd_goto:
          break;
        default:
          MarkCopied(n->l);
          if (pcMix::EntersSecond(n)) MarkCopied(n->r);
          break;
      }
    }
  }

  void Classify(node_rec* n, bool stored) {
    if (loops_ > 0 && top_) n->nflags |= nf_in_loop;
    struct_rec* t = n->type != nullptr && n->type->mode == ty_pointer ? n->type->base : nullptr;
    bool shape = t != nullptr && ((t->mode == ty_array_of && SingleLength(n)) || (t->mode == ty_record && HasRootFinalizer(t)));
    bool eligible = top_ && throws_ == 0 && (loops_ < 1 || !stored) && shape && FitsFrame(n);
    if (eligible) Log(n);
    else n->nflags |= nf_not_stackable;
  }

  // Records where the object of an eligible allocation goes.
  void Log(node_rec* n) {
    node_rec* c = current_;
    if (c == nullptr) return;
    std::string text;
    if (c->mode == nd_assign) {
      if (SkipConversions(c->r) != n) return;
      object_rec* target = c->obj != nullptr ? c->obj : (c->l != nullptr && c->l->mode == nd_var ? c->l->obj : nullptr);
      if (target == nullptr || target->name == nullptr) return;
      text = target->name->Text();
    } else if (c->mode == nd_call) {
      // The receiver of a method call counts first.
      std::vector<node_rec*> actuals;
      object_rec* callee = c->obj;
      if (callee == nullptr && c->l != nullptr) {
        actuals.push_back(c->l->l);
        callee = c->l->obj;
      }
      for (node_rec* a = c->r; a != nullptr; a = a->next) actuals.push_back(a);
      auto at = std::find_if(actuals.begin(), actuals.end(), [n](node_rec* a) { return SkipConversions(a) == n; });
      if (at == actuals.end()) return;
      std::string name = callee != nullptr && callee->name != nullptr ? std::string(callee->name->Text()) : "";
      text = "arg " + std::to_string(at - actuals.begin()) + " in " + name + "(...)";
    } else {
      return;
    }
    auto* e = scratch.Make<NNLIST_REC>();
    e->text = std::move(text);
    e->node = n;
    e->level = blocks_;
    e->next = st.log;
    st.log = e;
  }

  // ---- The escape walk ----

  bool calls_ = true;  // the walk handles calls

  GRPLIST_REC* Find(irobject_rec* item) { return GroupOf(groups_, item); }

  void Walk(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_call:
          Walk(n->l);
          Walk(n->r);
          if (calls_) HandleCall(n);
          break;
        case nd_assign:
          Walk(n->r);
          Walk(n->l);
          HandleAssign(n);
          break;
        case nd_return:
          Walk(n->l);
          if (n->l != nullptr && IsRefType(n->l->type))
            Leaves(n->l, true, [this](node_rec* x) {
              if (!IsJNew(x) && !IsLocalRef(st, proc_, x)) return;
              GRPLIST_REC* g = Find(ItemOf(st, x));
              if (g == nullptr) g = NewGroup(groups_, ItemOf(st, x));
              g->returned = true;
            });
          break;
        case nd_throw:
          Walk(n->l);
          Walk(n->r);
          Leaves(n->r, true, [this](node_rec* x) {
            GRPLIST_REC* g = Find(ItemOf(st, x));
            if (g == nullptr && (IsJNew(x) || IsLocalRef(st, proc_, x))) g = NewGroup(groups_, ItemOf(st, x));
            if (g != nullptr) g->escapes = true;
          });
          break;
        case nd_sproc:
          Walk(n->l);
          Walk(n->r);
          if (IsJNew(n) && Find(n) == nullptr) NewGroup(groups_, n);
          break;
        case nd_synchron:
          synchronized = true;
          Walk(n->l);
          Walk(n->r);
          break;
        case nd_exit: case nd_goto:
          break;
        default:
          Walk(n->l);
          if (pcMix::EntersSecond(n)) Walk(n->r);
          break;
      }
    }
  }

  // The reference leaves of an expression (of this node alone when single).
  void Leaves(node_rec* n, bool single, const Handler& h) {
    for (; n != nullptr; n = single ? nullptr : n->next) {
      switch (n->mode) {
        case nd_var:
          if (IsRefType(n->type)) h(n);
          break;
        case nd_sproc:
          if (n->sub == sp_jnew) h(n);
          else Leaves(n->r, false, h);
          break;
        case nd_call:
          if (IsRefResult(n->type)) {
            node_rec* s = pcMix::StripConversions(n, 0);
            if (s != n) {
              Leaves(s, true, h);
            } else {
              // A known-safe callee keeps nothing, but its result may be
              // one of its arguments (Throwable.fillInStackTrace answers
              // its receiver): the result stands for them all.
              if (IsKnownSafe(n, extra_)) Leaves(n->r, false, h);
              h(n);
            }
          } else {
            Leaves(n->l, false, h);
            Leaves(n->r, false, h);
          }
          break;
        case nd_if:
          if (IsRefType(n->type)) {
            if (n->r != nullptr) {
              Leaves(n->r->l, true, h);
              Leaves(n->r->r, true, h);
            }
          } else {
            Leaves(n->l, false, h);
            Leaves(n->r, false, h);
          }
          break;
        case nd_unary:
          if (n->sub != su_length) Leaves(n->l, true, h);
          break;
        case nd_replace: case nd_assign:
          Leaves(n->r, true, h);
          break;
        case nd_index: case nd_pair: case nd_while: case nd_repeat: case nd_loop: case nd_exit: case nd_return:
        case nd_for: case nd_goto:
          break;
        default:
          if (IsTrackedField(st, n) && IsRefType(n->type)) {
            h(n);
            break;
          }
          Leaves(n->l, false, h);
          if (pcMix::EntersSecond(n)) Leaves(n->r, false, h);
          break;
      }
    }
  }

  // The assignment rules for a source item s and a target object t (NIL
  // when the value goes elsewhere than into a variable).
  void Join(object_rec* t, irobject_rec* s, bool sourceIsLocal) {
    GRPLIST_REC* gs = Find(s);
    GRPLIST_REC* gt = t == nullptr ? nullptr : Find(t);
    bool targetIsLocal = t != nullptr && IsLocalRefObject(st, proc_, t);
    if (gs != nullptr && gt != nullptr) {
      Merge(groups_, gs, gt);
    } else if (gs != nullptr) {
      if (targetIsLocal) AddMember(gs, t);
      else gs->escapes = true;
    } else if (sourceIsLocal) {
      if (gt != nullptr) {
        AddMember(gt, s);
      } else if (targetIsLocal) {
        AddMember(NewGroup(groups_, t), s);
      } else {
        NewGroup(groups_, s)->escapes = true;
      }
    }
  }

  void HandleAssign(node_rec* a) {
    object_rec* t = AssignTarget(a);
    node_rec* r = a->r;
    // A number or a truth value carries no object to the target.
    if (r == nullptr || !MayBeReference(r->type)) return;
    node_rec* source = nullptr;
    object_rec* s = nullptr;
    if (r->mode == nd_assign) {
      if (r->l != nullptr) source = r->l;
      else s = r->obj;
    } else {
      source = pcMix::StripConversions(r, 0);
    }
    if (source != nullptr && (source->mode == nd_var || IsTrackedField(st, source))) s = source->obj;
    if (s != nullptr) {
      Join(t, s, IsLocalRefObject(st, proc_, s));
      return;
    }
    if (source == nullptr) return;
    Leaves(source, true, [this, t](node_rec* x) {
      bool local = IsLocalRef(st, proc_, x);
      if (IsJNew(x) || local) Join(t, ItemOf(st, x), local);
    });
  }

  // ---- Calls ----

  void HandleCall(node_rec* call) {
    if (IsKnownSafe(call, extra_)) return;
    std::vector<node_rec*> actuals;
    object_rec* callee = nullptr;
    if (call->obj != nullptr) {
      callee = call->obj;
    } else if (call->l != nullptr) {
      actuals.push_back(call->l->l);
      if (call->l->mode == nd_method) callee = Dispatched(call->l);
    }
    for (node_rec* a = call->r; a != nullptr; a = a->next) actuals.push_back(a);
    if (callee != nullptr && (callee->xtags & 0x4000000) != 0) return;
    bool recursive = callee != nullptr && (callee->marks & mark_under_analysis) != 0;
    if (callee != nullptr && !recursive && (st.depth > kMaxDepth || st.count > kMaxAnalyses)) callee = nullptr;

    GRPLIST_REC* temp = nullptr;
    std::vector<object_rec*> bound;
    bool consistent = true;
    bool worth = false;
    object_rec* formal = Formals(callee);
    for (node_rec* a : actuals) {
      node_rec* x = a;
      if (x != nullptr && x->mode == nd_assign) {
        if (x->l != nullptr) {
          x = x->l;
        } else if (x->obj != nullptr) {
          x = NewNodeOf(x->pos, nd_var, x->obj->type);
          x->obj = a->obj;
        }
      }
      if (x != nullptr && formal != nullptr) {
        if (!recursive) {
          struct_rec* exact = nullptr;
          if (x->mode == nd_var && x->obj != nullptr && (x->obj->marks & mark_bound) != 0)
            exact = dynamic_cast<struct_rec*>(x->obj->extra);
          else if (IsJNew(x) || IsConstructorCall(x))
            exact = x->type;
          if (exact != nullptr) {
            formal->marks |= mark_bound;
            formal->extra = exact;
            bound.push_back(formal);
          }
        } else if ((formal->marks & mark_bound) != 0 && pcMix::ExactClass(x) != formal->extra) {
          consistent = false;
        }
      }
      if (x != nullptr && MayBeReference(x->type))
        Leaves(x, true, [&](node_rec* leaf) {
          if (!IsJNew(leaf) && !IsLocalRef(st, proc_, leaf)) return;
          irobject_rec* item = ItemOf(st, leaf);
          GRPLIST_REC* g = GroupOf(temp, item);
          if (g == nullptr) g = NewGroup(temp, item);
          if (formal != nullptr) {
            GRPLIST_REC* gf = GroupOf(temp, formal);
            if (gf == nullptr) AddMember(g, formal);
            else Merge(temp, gf, g);
          }
          if (!worth) {
            GRPLIST_REC* caller = Find(item);
            if (caller != nullptr && !caller->escapes && (!caller->returned || !top_)) worth = true;
          }
        });
      formal = formal == nullptr ? nullptr : formal->next;
    }
    auto unbind = [&bound]() {
      for (object_rec* f : bound) {
        f->marks &= ~mark_bound;
        f->extra = nullptr;
      }
    };
    if (!worth) {
      unbind();
      return;
    }
    if (recursive) {
      if (consistent) return;
      callee = nullptr;
    }
    if (callee != nullptr) {
      callee->marks |= mark_under_analysis;
      ++st.depth;
      ++st.count;
      struct Leave {
        State& st;
        object_rec* p;
        ~Leave() {
          --st.depth;
          p->marks &= ~mark_under_analysis;
        }
      } leave{st, callee};
      AnalyseProc(st, callee, temp);
    } else {
      for (GRPLIST_REC* g = temp; g != nullptr; g = g->next) g->escapes = true;
    }
    for (GRPLIST_REC* g = temp; g != nullptr; g = g->next) {
      if (!g->escapes && !(g->returned && (call->nflags & nf_passes_through) == 0)) continue;
      for (IRLIST_REC* m = g->members; m != nullptr; m = m->next)
        if (GRPLIST_REC* caller = Find(m->item)) caller->escapes = true;
    }
    unbind();
  }

  // The method a virtual call reaches when its receiver's exact class is
  // known; NIL when it cannot be told.
  object_rec* Dispatched(node_rec* designator) {
    object_rec* invoked = designator->obj;
    if (invoked == nullptr || (invoked->xtags & (0x400 | 0x100)) != 0) return nullptr;
    struct_rec* exact = pcMix::ExactClass(designator->l);
    if (exact == nullptr) return nullptr;
    struct_rec* rec = ReceiverRecord(exact);
    if (rec == nullptr) return nullptr;
    auto* e = dynamic_cast<pcO::eobject_rec*>(invoked);
    if (e == nullptr || e->descriptor == nullptr || invoked->name == nullptr) return nullptr;
    object_rec* found = nullptr;
    if (!pcO::FindMethodByDescriptor(rec, invoked->name->span(), e->descriptor, found) || found == nullptr) return nullptr;
    std::int32_t slot = invoked->type == nullptr ? -1 : invoked->type->len;
    if (IsInterfaceMethod(invoked) || slot < 0 || (found->type != nullptr && found->type->len == slot)) return found;
    return nullptr;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Groups

GRPLIST_REC* GroupOf(GRPLIST_REC* groups, irobject_rec* item) {
  for (GRPLIST_REC* g = groups; g != nullptr; g = g->next)
    for (IRLIST_REC* m = g->members; m != nullptr; m = m->next)
      if (m->item == item) return g;
  return nullptr;
}

GRPLIST_REC* NewGroup(GRPLIST_REC*& groups, irobject_rec* item) {
  auto* g = scratch.Make<GRPLIST_REC>();
  AddMember(g, item);
  g->next = groups;
  groups = g;
  return g;
}

void AddMember(GRPLIST_REC* group, irobject_rec* item) {
  auto* m = scratch.Make<IRLIST_REC>();
  m->item = item;
  m->next = group->members;
  group->members = m;
}

nc::Arena& Scratch() { return scratch; }

// ---------------------------------------------------------------------------
// The analysis

void AnalyseProc(State& st, object_rec* proc, GRPLIST_REC*& groups) {
  nc::Nil(proc);
  if (proc->val == nullptr) pcO::LoadProcBody(proc);
  if (BodyStatements(proc) == nullptr) {
    for (GRPLIST_REC* g = groups; g != nullptr; g = g->next) g->escapes = true;
    st.synchronized = false;
    return;
  }
  Analysis a(st, proc, groups);
  a.Run();
  if (proc != st.topLevel) ClearMarks(proc);
  st.synchronized = a.synchronized;
}

void ClearMarks(object_rec* proc) {
  nc::Nil(proc);
  node_rec* body = BodyStatements(proc);
  if (body == nullptr) return;
  std::function<void(node_rec*)> clear = [&clear](node_rec* n) {
    for (; n != nullptr; n = n->next) {
      n->nflags &= ~(nf_in_loop | nf_passes_through | nf_not_stackable);
      switch (n->mode) {
        case nd_exit: case nd_goto:
          break;
        case nd_return:
          clear(n->l);
          break;
        default:
          clear(n->l);
          if (pcMix::EntersSecond(n)) clear(n->r);
          break;
      }
    }
  };
  clear(body);
  struct_rec* t = proc->type;
  if (t == nullptr) return;
  for (object_rec* o = t->members; o != nullptr; o = o->next) o->marks &= ~mark_copied;
  for (object_rec* o = t->locals; o != nullptr; o = o->next) o->marks &= ~mark_copied;
}

// ---------------------------------------------------------------------------
// Known-safe calls

void ParseKnownSafe() {
  knownSafe.clear();
  std::string_view text = kKnownSafeText;
  // Tokens run from after one "*" to the next; an empty one ends the text.
  std::size_t at = text.find('*');
  while (at != std::string_view::npos) {
    std::size_t end = text.find('*', at + 1);
    std::string_view token = text.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    if (token.empty()) break;
    knownSafe.emplace_back(token);
    at = end;
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 1; i < knownSafe.size(); ++i)
      if (Greater(knownSafe[i - 1], knownSafe[i])) {
        std::swap(knownSafe[i - 1], knownSafe[i]);
        swapped = true;
      }
  }
}

const std::vector<std::string>& KnownSafeList() { return knownSafe; }

bool IsKnownSafe(node_rec* call, pcJCA::STRLIST* extra) {
  object_rec* callee = nc::Nil(call)->obj;
  if (callee == nullptr) return false;
  auto* e = nc::Guard<pcO::eobject_rec>(callee);
  if (extra != nullptr) {
    nc::String ext = callee->ExtName(true, false);
    if (ext != nullptr && pcJCA::InStrList(extra, ext->span())) return true;
  }
  if ((callee->xtags & 0x100) == 0) return false;
  object_rec* owner = nullptr;
  if (callee->host != nullptr && callee->host->obj != nullptr && callee->host->obj->mode == ob_module)
    owner = callee->host->obj;
  else if (callee->mno >= 0 && static_cast<std::size_t>(callee->mno) < mods.size())
    owner = mods[static_cast<std::size_t>(callee->mno)];
  std::string key = owner != nullptr && owner->name != nullptr ? std::string(owner->name->Text()) : "";
  key += ".";
  if (callee->name != nullptr) key += callee->name->Text();
  key += "+";
  if (e->descriptor != nullptr) key += e->descriptor->Text();
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(knownSafe.size()) - 1;
  while (low <= high) {
    std::int32_t middle = (low + high) / 2;
    int c = std::strcmp(key.c_str(), knownSafe[static_cast<std::size_t>(middle)].c_str());
    if (c == 0) return true;
    if (c < 0) high = middle - 1;
    else low = middle + 1;
  }
  return false;
}

}  // namespace pcSafe
