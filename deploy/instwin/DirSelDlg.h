// The setup's folder browser: dialog 109, a tree of the drives (A: and B:
// left out) and their folders, filled as folders are expanded, that opens
// along a given path and returns the folder the user picks.
#pragma once

#include <string>

namespace DirSelDlg {

// Loads the common controls (the tree view).
void Init();

// Shows the browser with the window title, the prompt and a third button
// labelled `caption` (none when empty), opened along `path`.  0 for OK and
// 2 for the third button, both with the selected folder (ending with '\',
// up to 511 characters) in `path`; 1 for Cancel, `path` unchanged.
int SelectDirectory(const std::string& title, const std::string& prompt, const std::string& caption,
                    std::string& path);

}  // namespace DirSelDlg
