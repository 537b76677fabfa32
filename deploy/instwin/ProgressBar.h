// The progress bar of the windowed setup: an owner-painted static control
// that shows the install engine's progress counters (DepInside::Progress)
// as a bar filled from the left, a percentage in an optional label, and
// the name of the file being written in the owner's file-name label,
// polling the counters every 200 ms.  One bar exists at a time.
#pragma once

#include <cstdint>
#include <string>

namespace ProgressBar {

// The percentage shown: 0 when total or done is 0, 100 when done reaches
// total, else done * 100 / total rounded to the nearest integer.
unsigned Percent(std::uint32_t done, std::uint32_t total);
// The percent label's text: the number, '%' and two blanks.
std::string PercentText(unsigned percent);
// Where the fill ends in a bar `width` pixels wide.
int FillEnd(unsigned percent, int width);

#ifdef _WIN32
// Makes the control the bar (its window procedure replaced; the old one is
// never called again) with the percent label, or none.
void AttachProgressBar(struct HWND__* control, struct HWND__* percentLabel);
// The label that shows the current file's name, or none.
void SetFileLabel(struct HWND__* label);
#endif

}  // namespace ProgressBar
