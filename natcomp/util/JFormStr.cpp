#include "natcomp/util/JFormStr.h"

#include "natcomp/util/Module.h"

namespace JFormStr {

namespace {

// Highest position of a destination that can be written.
constexpr std::int32_t kMaxPosition = 32767;

}  // namespace

void Init() {
  NC_INIT_ONCE();
  JFormOut::Init();
}

void FormatToString(std::span<char> destination, std::span<const char> format,
                    std::span<const nc::Word> args) {
  // The writer's context: the destination, its capacity and the position.
  const auto capacity = static_cast<std::int64_t>(destination.size()) - 1;
  std::int64_t position = 0;
  JFormOut::Writer writer = [&](std::span<const char> chars, std::int32_t count) {
    for (std::int32_t i = 0; i < count && position < capacity; ++i) {
      NC_ASSERT(position <= kMaxPosition);
      destination[static_cast<std::size_t>(position++)] = chars[static_cast<std::size_t>(i)];
    }
  };
  JFormOut::FormatToWriter(writer, format, '0', args);
  if (!destination.empty()) destination[static_cast<std::size_t>(position)] = '\0';
}

void FormatToString(std::span<char> destination, std::span<const char> format,
                    const nc::Args& args) {
  FormatToString(destination, format, args.words());
}

}  // namespace JFormStr
