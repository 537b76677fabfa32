// The wizard's window placement on Windows, shared by its dialogs and the
// folder browser (the placement rules themselves are Instwin.h's).
#pragma once

#include <windows.h>

namespace Instwin {

// Moves a window to the centre of the screen (Centred), keeping its size,
// its place in the Z order and the active window.
void CenterWindow(HWND window);

}  // namespace Instwin
