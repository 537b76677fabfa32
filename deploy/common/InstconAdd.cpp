#include "deploy/common/InstconAdd.h"

#include <cstring>

#include "deploy/common/DepIO.h"
#include "natcomp/util/Module.h"

namespace InstconAdd {

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
}

std::uint32_t ParseVersionId(std::span<const char> text) {
  std::size_t len = strnlen(text.data(), text.size());
  std::uint64_t n = 0;
  for (std::size_t k = 0; k < len && text[k] >= '0' && text[k] <= '9'; ++k) {
    n = n * 10 + static_cast<std::uint64_t>(text[k] - '0');
    if (n > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace InstconAdd
