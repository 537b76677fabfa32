/* Loads the plain (uninstrumented) deliverable libraries the way a host
 * program does: with dlopen, without any sanitizer runtime, and calls one
 * export of each.
 *
 *   plain_load <libnatcomp.so> <libcfgbook.so> */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

#include "cfgbook/cfgbook.h"
#include "natcomp/natcomp.h"

static void* Load(const char* path) {
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
  return lib;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: plain_load LIBNATCOMP LIBCFGBOOK\n");
    return 2;
  }
  void* natcomp = Load(argv[1]);
  void* cfgbook = Load(argv[2]);
  if (natcomp == NULL || cfgbook == NULL) return 1;
  int failures = 0;

  /* Before any compilation there is no error message to fetch; the call
   * answers without ending the process. */
  __typeof__(&GetErrorMessage) getErrorMessage = (__typeof__(&GetErrorMessage))dlsym(natcomp, "GetErrorMessage");
  if (getErrorMessage == NULL) {
    fprintf(stderr, "GetErrorMessage is not exported\n");
    failures++;
  } else {
    const char* message = getErrorMessage();
    printf("GetErrorMessage: %s\n", message == NULL ? "(none)" : message);
  }
  __typeof__(&FinishCompilation) finish = (__typeof__(&FinishCompilation))dlsym(natcomp, "FinishCompilation");
  if (finish == NULL) {
    fprintf(stderr, "FinishCompilation is not exported\n");
    failures++;
  } else {
    finish();
  }

  /* A configuration file that does not exist is not found. */
  __typeof__(&OpenIniFile) openIniFile = (__typeof__(&OpenIniFile))dlsym(cfgbook, "OpenIniFile");
  if (openIniFile == NULL) {
    fprintf(stderr, "OpenIniFile is not exported\n");
    failures++;
  } else if (openIniFile("no such file.ini", 0) != 1) {
    fprintf(stderr, "OpenIniFile found a file that does not exist\n");
    failures++;
  }

  dlclose(cfgbook);
  dlclose(natcomp);
  if (failures == 0) printf("plain libraries loaded and answered\n");
  return failures == 0 ? 0 : 1;
}
