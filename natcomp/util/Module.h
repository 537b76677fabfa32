// Module initialisation.
//
// Every module of the compiler has an initialiser, `Init()` in its
// namespace, that runs once: it first runs the initialisers of the modules
// it imports, then sets up its own state.  NC_INIT_ONCE() at the top of an
// initialiser makes later calls return at once.
#pragma once

#define NC_INIT_ONCE()          \
  static bool nc_init_done_ = false; \
  if (nc_init_done_) return;     \
  nc_init_done_ = true
