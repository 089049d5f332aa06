#include "library/index/AssetRules.hpp"

#include "core/AsciiCase.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillaby::AssetRules {

namespace {

// Markers phones and desktops leave on screenshots. File names include the
// translations desktops use for "Screenshot" in common languages.
constexpr std::array kScreenshotRules = {
    TextRule{Field::userComment, Match::equals, "Screenshot"},
    TextRule{Field::software, Match::contains, "gnome-screenshot"},
    TextRule{Field::software, Match::contains, "Spectacle"},
    TextRule{Field::software, Match::contains, "Flameshot"},
    TextRule{Field::software, Match::contains, "ksnip"},
    TextRule{Field::software, Match::contains, "Shutter"},
    TextRule{Field::software, Match::contains, "xfce4-screenshooter"},
    TextRule{Field::software, Match::contains, "ScreenCaptureKit"},
    TextRule{Field::software, Match::equals, "scrot"},
    TextRule{Field::software, Match::equals, "grim"},
    TextRule{Field::fileName, Match::prefix, "Screenshot"},
    TextRule{Field::fileName, Match::prefix, "Screen Shot"},
    TextRule{Field::fileName, Match::prefix, "Bildschirmfoto"},
    TextRule{Field::fileName, Match::prefix, "Capture d\u2019\u00e9cran"},
    TextRule{Field::fileName, Match::prefix, "Capture d'\u00e9cran"},
    TextRule{Field::fileName, Match::prefix, "Captura de pantalla"},
    TextRule{Field::fileName, Match::prefix, "Captura de ecr\u00e3"},
    TextRule{Field::fileName, Match::prefix, "Captura de Tela"},
    TextRule{Field::fileName, Match::prefix, "Schermafbeelding"},
    TextRule{Field::fileName, Match::prefix, "Schermata"},
    TextRule{Field::fileName, Match::prefix, "Istantanea"},
    TextRule{Field::fileName, Match::prefix, "Sk\u00e4rmbild"},
    TextRule{Field::fileName, Match::prefix, "Sk\u00e6rmbillede"},
    TextRule{Field::fileName, Match::prefix, "Skjermbilde"},
    TextRule{Field::fileName, Match::prefix, "N\u00e4ytt\u00f6kuva"},
    TextRule{Field::fileName, Match::prefix, "Zrzut ekranu"},
    TextRule{Field::fileName, Match::prefix, "Sn\u00edmek obrazovky"},
    TextRule{Field::fileName, Match::prefix,
             "\u0421\u043d\u0438\u043c\u043e\u043a "
             "\u044d\u043a\u0440\u0430\u043d\u0430"},
    TextRule{Field::fileName, Match::prefix,
             "\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8"},
    TextRule{Field::fileName, Match::prefix, "\u5c4f\u5e55\u622a\u56fe"},
    TextRule{Field::fileName, Match::prefix, "\u622a\u5c4f"},
};

// Markers of screen recordings: recorder apps' file names and the encoder or
// title tags screen recorders write into the container.
constexpr std::array kScreenRecordingRules = {
    TextRule{Field::fileName, Match::prefix, "Screencast"},
    TextRule{Field::fileName, Match::prefix, "Screen Recording"},
    TextRule{Field::fileName, Match::prefix, "Screen_Recording_"},
    TextRule{Field::fileName, Match::prefix, "RPReplay"},
    TextRule{Field::fileName, Match::prefix, "screenrecord"},
    TextRule{Field::fileName, Match::prefix, "Bildschirmaufnahme"},
    TextRule{Field::fileName, Match::prefix, "Enregistrement de l\u2019\u00e9cran"},
    TextRule{Field::fileName, Match::prefix, "Grabaci\u00f3n de pantalla"},
    TextRule{Field::fileName, Match::prefix, "Kooha"},
    TextRule{Field::fileName, Match::prefix, "simplescreenrecorder"},
    TextRule{Field::encoder, Match::contains, "SimpleScreenRecorder"},
    TextRule{Field::encoder, Match::contains, "recordMyDesktop"},
    TextRule{Field::encoder, Match::contains, "vokoscreen"},
    TextRule{Field::encoder, Match::contains, "Kazam"},
    TextRule{Field::encoder, Match::contains, "Kooha"},
    TextRule{Field::encoder, Match::contains, "OBS Studio"},
    TextRule{Field::title, Match::contains, "Screen Recording"},
    TextRule{Field::title, Match::contains, "Screencast"},
    TextRule{Field::software, Match::contains, "ReplayKit"},
};

// The rating that makes a favourite.
constexpr int kFavoriteRating = 5;
// digiKam's pick label for "accepted".
constexpr int kAcceptedPickLabel = 3;

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool containsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) {
        return false;
    }
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (equalNoCase(haystack.substr(i, needle.size()), needle)) {
            return true;
        }
    }
    return false;
}

std::string_view fieldText(const FileFacts& facts, std::string_view name, Field field) {
    switch (field) {
    case Field::fileName:
        return name;
    case Field::userComment:
        return facts.userComment;
    case Field::software:
        return facts.software;
    case Field::encoder:
        return facts.encoder;
    case Field::title:
        return facts.title;
    }
    return {};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
        s.remove_suffix(1);
    }
    return s;
}

bool matches(std::span<const TextRule> rules, const FileFacts& facts, std::string_view name) {
    for (const auto& rule : rules) {
        const std::string_view text = trimmed(fieldText(facts, name, rule.field));
        if (text.empty()) {
            continue;
        }
        switch (rule.match) {
        case Match::prefix:
            if (equalNoCase(text.substr(0, rule.text.size()), rule.text)) {
                return true;
            }
            break;
        case Match::equals:
            if (equalNoCase(text, rule.text)) {
                return true;
            }
            break;
        case Match::contains:
            if (containsNoCase(text, rule.text)) {
                return true;
            }
            break;
        }
    }
    return false;
}

std::string_view stemOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::span<const TextRule> screenshotRules() {
    return kScreenshotRules;
}
std::span<const TextRule> screenRecordingRules() {
    return kScreenRecordingRules;
}

bool isScreenshot(const FileFacts& facts, std::string_view name) {
    return facts.kind == MediaFileKind::image && matches(kScreenshotRules, facts, name);
}

bool isScreenRecording(const FileFacts& facts, std::string_view name) {
    return facts.kind == MediaFileKind::video && matches(kScreenRecordingRules, facts, name);
}

bool isFavorite(const FileFacts& facts) {
    return facts.rating == kFavoriteRating;
}

bool isMotionPhoto(const FileFacts& facts) {
    return facts.kind == MediaFileKind::image && facts.motionPhoto;
}

std::optional<std::string> burstIdentifier(const FileFacts& facts, std::string_view name) {
    if (facts.kind != MediaFileKind::image) {
        return std::nullopt;
    }
    if (!trimmed(facts.burstId).empty()) {
        return std::string(trimmed(facts.burstId));
    }
    // Phone names: "00001IMG_00001_BURST20190102030405678.jpg",
    // "IMG_1234_BURST20190102030405678_COVER.jpg".
    for (std::size_t at = 0; (at = name.find("_BURST", at)) != std::string_view::npos; ++at) {
        std::size_t end = at + 6;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) {
            ++end;
        }
        if (end > at + 6) {
            return std::string(name.substr(at + 1, end - at - 1));
        }
    }
    return std::nullopt;
}

bool isBurstKeyShot(const FileFacts& facts, std::string_view name) {
    const auto stem = stemOf(name);
    constexpr std::string_view kCover = "_COVER";
    return facts.burstPrimary || (stem.size() >= kCover.size() &&
                                  equalNoCase(stem.substr(stem.size() - kCover.size()), kCover));
}

bool isBurstUserPick(const FileFacts& facts) {
    return facts.pickLabel == kAcceptedPickLabel;
}

} // namespace quillaby::AssetRules
