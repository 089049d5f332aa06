// FakeText: made-up words and digits for generated address books, the same
// for every benchmark that makes one. Header-only.
#pragma once

#include <iterator>
#include <random>
#include <string>

namespace quillaby::fake {

inline const char* const kSyllables[] = {
    "an", "bel", "cor", "da",  "el", "fin", "gar", "hal", "is", "jo",  "ka", "lu", "mar",
    "no", "os",  "pe",  "qui", "ro", "sa",  "tam", "ul",  "vi", "wen", "xa", "yo", "zé"};

// A capitalised word of this many syllables.
inline std::string word(std::mt19937& rng, int syllables) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kSyllables) - 1);
    std::string w;
    for (int i = 0; i < syllables; ++i) {
        w += kSyllables[pick(rng)];
    }
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

inline std::string digits(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> d(0, 9);
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>('0' + d(rng));
    }
    return s;
}

// ASCII letters in capitals; other bytes as they are.
inline std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

} // namespace quillaby::fake
