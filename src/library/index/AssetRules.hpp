// AssetRules: the rules that turn a file's name and metadata into the
// asset's flags: favourite, screenshot, screen recording, burst identifier,
// burst key shot, burst user pick, motion photo. Each rule is one table
// (extend the tables, never fork them). Pure; safe from any thread.
#pragma once

#include "library/index/FileFacts.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillaby::AssetRules {

// Where a text rule looks.
enum class Field { fileName, userComment, software, encoder, title };
// How it compares (always ignoring ASCII case).
enum class Match { prefix, equals, contains };

struct TextRule {
    Field field;
    Match match;
    std::string_view text;
};

// The tables, exposed for their tests.
std::span<const TextRule> screenshotRules();
std::span<const TextRule> screenRecordingRules();

// name: the file name (no folder). Photos only.
bool isScreenshot(const FileFacts& facts, std::string_view name);
// Videos only.
bool isScreenRecording(const FileFacts& facts, std::string_view name);
// A 5-star rating (XMP xmp:Rating or EXIF Rating).
bool isFavorite(const FileFacts& facts);
// XMP GCamera:MotionPhoto = 1 or GCamera:MicroVideo = 1: a still with its video inside.
bool isMotionPhoto(const FileFacts& facts);

// The burst an image belongs to: Apple MakerNote BurstUUID, XMP
// GCamera:BurstID, or the "BURST<digits>" part of a phone's file name.
std::optional<std::string> burstIdentifier(const FileFacts& facts, std::string_view name);
// The key shot of its burst by its own marks: XMP GCamera:BurstPrimary = 1 or
// a name whose stem ends "_COVER". (For Apple bursts the first shot is the
// key; that needs the whole burst and is decided when assets are grouped.)
bool isBurstKeyShot(const FileFacts& facts, std::string_view name);
// Picked by the user: XMP digiKam:PickLabel = 3 (accepted).
bool isBurstUserPick(const FileFacts& facts);

} // namespace quillaby::AssetRules
