// DateText: the date texts found in photo and video metadata turned into
// dates. Pure; safe from any thread.
#pragma once

#include "core/Date.hpp"

#include <string_view>

namespace quillaby::DateText {

// EXIF "YYYY:MM:DD HH:MM:SS" (dashes accepted in the date part), with the
// optional sub-second digits ("830" → .830) and offset ("+02:00", "-0600",
// "Z"). Without an offset the time is the local time of this computer, as
// cameras write it. None for blank or malformed texts and the all-zero date.
OptionalDate fromExif(std::string_view dateTime, std::string_view subSeconds = {},
                      std::string_view offset = {});

// ISO 8601 as written in XMP and video containers: "YYYY-MM-DD",
// "YYYY-MM-DDTHH:MM[:SS[.fff]]" followed by "Z", "+HH:MM", "+HHMM" or
// nothing (local time).
OptionalDate fromIso(std::string_view text);

} // namespace quillaby::DateText
