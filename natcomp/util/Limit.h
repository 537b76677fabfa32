// A valid input that a field of the output format cannot hold.
#pragma once

#include <string>
#include <utility>

#include "natcomp/util/Fail.h"

namespace nc {

// An input the compiler can read but not write (an offset past the 16 bits
// the format gives it).  It stops the compilation like an internal failure,
// and its text says what and which limit: the driver records it as it
// stands, with the class it was compiling.
class LimitExceeded : public InternalFailure {
public:
  explicit LimitExceeded(std::string text) : InternalFailure("", 0, 0, std::move(text)) {}
};

}  // namespace nc
