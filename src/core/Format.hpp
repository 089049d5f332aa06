// Format: short texts for values shown on screen. Pure.
#pragma once

#include <string>

namespace quillaby::Format {

// A video's length: "m:ss" below an hour, else "h:mm:ss"; seconds rounded
// half away from zero.
std::string duration(double seconds);

} // namespace quillaby::Format
