// RowShrinker: shrinks a picture that arrives row by row, top to bottom, by
// area averaging (alpha-weighted for Rgba8) so that it fits inside
// maxSide x maxSide, holding only a few rows at a time. A decoder that yields
// rows never needs the whole picture; PictureTransform::fitInside shrinks a
// whole picture the same way, to the same bytes. Never enlarges. One thread
// at a time; move-only.
#pragma once

#include "core/image/Picture.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillaby {

class RowShrinker {
public:
    // A width x height picture of the given format; both sides at least 1.
    RowShrinker(int width, int height, Picture::Format format, int maxSide);
    RowShrinker(RowShrinker&&) = default;
    RowShrinker& operator=(RowShrinker&&) = default;
    RowShrinker(const RowShrinker&) = delete;
    RowShrinker& operator=(const RowShrinker&) = delete;

    // Takes the next row: width pixels of the format's channels. Rows past
    // the height are ignored.
    void push(const std::uint8_t* row);
    // The shrunk picture once every row was pushed; an invalid (empty)
    // picture before that.
    Picture take();

private:
    // One output sample: a run of source samples and where their weights
    // start in the shared table.
    struct Tap {
        int first = 0;
        int count = 0;
        std::size_t weightAt = 0;
    };
    static std::vector<Tap> boxTaps(int from, int to, std::vector<float>& weights);
    void emitRow(std::size_t y);

    int width_;
    int height_;
    std::size_t channels_;
    Picture out_;
    bool copies_ = false; // the picture already fits: rows are kept as they come
    std::vector<Tap> across_, down_;
    std::vector<float> acrossWeights_, downWeights_;
    // Rows after the horizontal pass (premultiplied floats), the last ring_
    // of them, enough for any output row.
    std::vector<float> rows_;
    std::size_t ring_ = 0;
    std::vector<float> sums_;
    int pushed_ = 0;
    std::size_t emitted_ = 0;
};

} // namespace quillaby
