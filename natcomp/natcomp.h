/* The public interface of the compiler library libnatcomp.so.
 *
 * A host program loads the library and drives one compilation per load:
 *
 *   Initialize (NATCOMP_VERSION, stack top, output directory, library name)
 *   PrepareToCompile (notifier, class bytes, size)    once per class file
 *   Compile (host table)
 *   EnumerateOBJs (separator)                          names of the object files
 *   GetErrorMessage ()                                 after any FALSE result
 *   FinishCompilation ()
 *
 * GetClassName may be called at any time after Initialize.  Results of type
 * unsigned char are 1 for TRUE and 0 for FALSE.  Texts the library returns
 * point into memory the library owns; copy them before the next call.
 *
 * A class file the library refuses makes PrepareToCompile answer FALSE
 * with the message "bytecode parser internal error: could not parse
 * bytecode: " followed by the reason ("truncated class file", "Illegal
 * constant type : 18", ...).  Only the first message since the library was
 * loaded is kept.
 *
 * Classes that are not handed over with PrepareToCompile are described by
 * the host through the procedures of NatHostTable.  Class handles are
 * values of the host's choosing, 0 meaning "no class"; FindClass answers 0
 * for a name it does not know, and the library then fails the compilation
 * with the message "class not found: NAME (while compiling CLASS)".  The
 * name ClassName gives a handle must be the name the handle was found for;
 * a handle without a name, a class that is its own superclass or
 * superinterface, or a descriptor that does not parse fails the
 * compilation with a message naming the class.  A buffer argument is
 * NATCOMP_BUFFER_SIZE bytes that the procedure fills with a NUL-terminated
 * text.  Names are in the class-file form (java/lang/Object); access flags
 * are those of the class-file format.
 */
#ifndef NATCOMP_NATCOMP_H
#define NATCOMP_NATCOMP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version Initialize accepts. */
#define NATCOMP_VERSION 4

/* Bytes of every text buffer handed to a host procedure. */
#define NATCOMP_BUFFER_SIZE 1024

/* Receives the name of every class a handed-over class refers to. */
typedef struct NatNotifier {
  void (*proc)(const char *name);
} NatNotifier;

/* The host's description of the classes it does not hand over, in slot
 * order.  "i" and "j" count from 0. */
typedef struct NatHostTable {
  void (*Reserved0)(void);                                      /*  0: never called */
  uint32_t (*FindClass)(const char *name);                      /*  1 */
  void (*RuntimeDllName)(char *buffer);                         /*  2 */
  void (*ClassDllName)(uint32_t cls, char *buffer);             /*  3 */
  void (*ClassName)(uint32_t cls, char *buffer);                /*  4 */
  uint32_t (*ClassFlags)(uint32_t cls);                         /*  5 */
  uint32_t (*SuperClass)(uint32_t cls);                         /*  6 */
  uint32_t (*ClassDepth)(uint32_t cls);                         /*  7 */
  uint32_t (*VirtualMethodCount)(uint32_t cls);                 /*  8 */
  uint32_t (*InstanceSize)(uint32_t cls);                       /*  9 */
  uint32_t (*InterfaceCount)(uint32_t cls);                     /* 10 */
  uint32_t (*InterfaceAt)(uint32_t cls, uint32_t i);            /* 11 */
  uint32_t (*OuterClass)(uint32_t cls);                         /* 12 */
  uint32_t (*InnerClassCount)(uint32_t cls);                    /* 13 */
  uint32_t (*InnerClassAt)(uint32_t cls, uint32_t i);           /* 14 */
  uint32_t (*FieldCount)(uint32_t cls);                         /* 15 */
  void (*FieldName)(uint32_t cls, uint32_t i, char *buffer);    /* 16 */
  void (*FieldDescriptor)(uint32_t cls, uint32_t i, char *buffer); /* 17 */
  uint32_t (*FieldFlags)(uint32_t cls, uint32_t i);             /* 18 */
  uint32_t (*FieldOffset)(uint32_t cls, uint32_t i);            /* 19 */
  uint32_t (*StaticFieldCount)(uint32_t cls);                   /* 20 */
  void (*StaticFieldName)(uint32_t cls, uint32_t i, char *buffer); /* 21 */
  void (*StaticFieldDescriptor)(uint32_t cls, uint32_t i, char *buffer); /* 22 */
  uint32_t (*StaticFieldFlags)(uint32_t cls, uint32_t i);       /* 23 */
  uint32_t (*MethodCount)(uint32_t cls);                        /* 24 */
  void (*MethodName)(uint32_t cls, uint32_t i, char *buffer);   /* 25 */
  void (*MethodDescriptor)(uint32_t cls, uint32_t i, char *buffer); /* 26 */
  uint32_t (*MethodFlags)(uint32_t cls, uint32_t i);            /* 27 */
  uint32_t (*MethodThrowsCount)(uint32_t cls, uint32_t i);      /* 28 */
  uint32_t (*MethodThrowsAt)(uint32_t cls, uint32_t i, uint32_t j); /* 29 */
  uint32_t (*MethodVirtualIndex)(uint32_t cls, uint32_t i);     /* 30 */
  uint32_t (*StaticMethodCount)(uint32_t cls);                  /* 31 */
  void (*StaticMethodName)(uint32_t cls, uint32_t i, char *buffer); /* 32 */
  void (*StaticMethodDescriptor)(uint32_t cls, uint32_t i, char *buffer); /* 33 */
  uint32_t (*StaticMethodFlags)(uint32_t cls, uint32_t i);      /* 34 */
  uint32_t (*StaticMethodThrowsCount)(uint32_t cls, uint32_t i); /* 35 */
  uint32_t (*StaticMethodThrowsAt)(uint32_t cls, uint32_t i, uint32_t j); /* 36 */
} NatHostTable;

unsigned char Initialize(int32_t version, void *stackTop, const char *outputDir,
                         const char *dllName);
unsigned char PrepareToCompile(const NatNotifier *notifier, const void *classBytes,
                               int32_t size);
unsigned char Compile(const NatHostTable *table);
const char *EnumerateOBJs(const char *separator);
const char *GetClassName(const void *classBytes, int32_t size);
const char *GetErrorMessage(void);
void FinishCompilation(void);

#ifdef __cplusplus
}
#endif

#endif /* NATCOMP_NATCOMP_H */
