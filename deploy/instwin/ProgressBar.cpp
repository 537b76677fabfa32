#include "deploy/instwin/ProgressBar.h"

#include <cmath>
#include <cstdio>

namespace ProgressBar {

unsigned Percent(std::uint32_t done, std::uint32_t total) {
  if (total == 0 || done == 0) return 0;
  if (done >= total) return 100;
  return static_cast<unsigned>(std::lround(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

std::string PercentText(unsigned percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%u%%  ", percent);
  return text;
}

int FillEnd(unsigned percent, int width) { return static_cast<int>(percent * static_cast<unsigned>(width) / 100); }

}  // namespace ProgressBar
