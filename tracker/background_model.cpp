#include "tracker/background_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tracker {
namespace {

// One pixel of the pass: 0 depth and 0 background both fall out of the arithmetic. A
// background of 0 (nothing learned there: out of range, a dark or shiny surface) lies
// infinitely far once learning is over: a depth appearing there is foreground, and becomes
// background only as a still object of no user does (UpdatePixel), never at once, since it
// is mostly someone stepping in front of the hole. A pixel that is not foreground forgets its
// candidate.
inline void ClassifyPixel(size_t p, const uint16_t* depth, uint16_t* background, uint8_t* frames,
                          uint8_t* out, int learning) {
    const int d = depth[p];
    const int b = background[p];
    const int known = b == 0 ? 0xffff : b;
    const uint8_t fore = static_cast<uint8_t>(
        (d > 0) & (known - d > BackgroundModel::ForegroundMargin(d)) & (1 - learning));
    out[p] = fore;
    const bool farther = learning ? d >= b : d >= known;
    background[p] = static_cast<uint16_t>(farther ? d : b);
    frames[p] = (!farther & (fore != 0)) ? frames[p] : 0;
}

void ClassifyPixelsPlain(const uint16_t* depth, uint16_t* background, uint8_t* frames, uint8_t* out,
                         size_t pixels, int learning) {
    for (size_t p = 0; p < pixels; ++p) {
        ClassifyPixel(p, depth, background, frames, out, learning);
    }
}

#if defined(__x86_64__)
// The same, sixteen pixels at a time in 16-bit lanes. The margin's 32-bit product
// (d * d * 3, wrapping as uint32_t does) is built from the 16-bit halves of d * d:
// 3 d^2 = (3 hi + carry) 2^16 + (3 lo mod 2^16), carry = (3 lo) >> 16, so its bits from the
// 20th up are ((3 hi + carry) mod 2^16) >> 4. "known - d > margin" is "known > d + margin", the
// sum saturating at 0xffff, which no known background exceeds.
__attribute__((target("avx2"))) void ClassifyPixelsAvx2(const uint16_t* depth, uint16_t* background,
                                                        uint8_t* frames, uint8_t* out,
                                                        size_t pixels, int learning) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i three = _mm256_set1_epi16(3);
    const __m256i base = _mm256_set1_epi16(45);
    const __m128i one = _mm_set1_epi8(1);
    const __m256i teaching = _mm256_set1_epi16(static_cast<int16_t>(learning ? 0 : -1));
    size_t p = 0;
    for (; p + 16 <= pixels; p += 16) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(background + p));
        const __m256i hi = _mm256_mulhi_epu16(d, d);
        const __m256i lo = _mm256_mullo_epi16(d, d);
        const __m256i carry = _mm256_mulhi_epu16(lo, three);
        const __m256i upper = _mm256_add_epi16(_mm256_mullo_epi16(hi, three), carry);
        const __m256i margin = _mm256_add_epi16(_mm256_srli_epi16(upper, 4), base);
        const __m256i known = _mm256_or_si256(b, _mm256_cmpeq_epi16(b, zero));
        const __m256i limit = _mm256_adds_epu16(d, margin);
        // all ones where known > limit, d > 0 and the background is learned
        const __m256i nearer = _mm256_andnot_si256(
            _mm256_cmpeq_epi16(_mm256_subs_epu16(known, limit), zero), teaching);
        const __m256i fore = _mm256_andnot_si256(_mm256_cmpeq_epi16(d, zero), nearer);
        const __m256i keep =
            _mm256_andnot_si256(_mm256_cmpeq_epi16(_mm256_subs_epu16(known, d), zero), fore);
        // A background of 0 keeps its 0 once learning is over.
        const __m256i unknownKept = _mm256_and_si256(_mm256_cmpeq_epi16(b, zero), teaching);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(background + p),
                            _mm256_andnot_si256(unknownKept, _mm256_max_epu16(d, b)));
        const __m128i foreBytes =
            _mm_packs_epi16(_mm256_castsi256_si128(fore), _mm256_extracti128_si256(fore, 1));
        const __m128i keepBytes =
            _mm_packs_epi16(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), _mm_and_si128(foreBytes, one));
        __m128i* candidate = reinterpret_cast<__m128i*>(frames + p);
        _mm_storeu_si128(candidate, _mm_and_si128(_mm_loadu_si128(candidate), keepBytes));
    }
    for (; p < pixels; ++p) {
        ClassifyPixel(p, depth, background, frames, out, learning);
    }
}

#endif

void ClassifyPixels(const uint16_t* depth, uint16_t* background, uint8_t* frames, uint8_t* out,
                    size_t pixels, int learning) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        ClassifyPixelsAvx2(depth, background, frames, out, pixels, learning);
        return;
    }
#endif
    ClassifyPixelsPlain(depth, background, frames, out, pixels, learning);
}

// Foreground that belongs to no user: a still object in the making, adopted once it has held
// for kAdoptFrames (kAdoptUnknownFrames where the background knew nothing: the scattered
// pixels that read 0 while it was learned, at a surface's edges, show the surface soon after).
// Foreground of a user, or no nearer than the background, forgets it.
inline void UpdatePixel(size_t p, const uint16_t* depth, const uint16_t* users,
                        uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
    const int known = background[p] == 0 ? 0xffff : background[p];
    if (users[p] != 0 || depth[p] >= known) {
        frames[p] = 0;
        return;
    }
    const int d = depth[p];
    if (background[p] == 0) {
        // The surface beside it, seen here at last (a pixel that read 0 at a surface's edge
        // while the background was learned): background at once. A user is never such.
        const int left = p > 0 ? background[p - 1] : 0;
        const int right = p + 1 < pixels ? background[p + 1] : 0;
        const int margin = BackgroundModel::ForegroundMargin(d);
        if ((left != 0 && std::abs(left - d) <= margin) ||
            (right != 0 && std::abs(right - d) <= margin)) {
            background[p] = static_cast<uint16_t>(d);
            frames[p] = 0;
            return;
        }
    }
    const int adopt =
        background[p] == 0 ? BackgroundModel::kAdoptUnknownFrames : BackgroundModel::kAdoptFrames;
    if (frames[p] == 0 || std::abs(candidate[p] - d) > BackgroundModel::ForegroundMargin(d)) {
        candidate[p] = static_cast<uint16_t>(d);
        frames[p] = 1;
    } else if (++frames[p] >= adopt) {
        background[p] = candidate[p];
        frames[p] = 0;
    }
}

// Foreground is rare, so whole words of background are skipped.
void UpdatePixelsPlain(const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                       uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
    for (size_t p = 0; p < pixels; ++p) {
        if ((p & 7) == 0 && p + 8 <= pixels) {
            uint64_t word;
            std::memcpy(&word, fore + p, sizeof word);
            if (word == 0) {
                p += 7;
                continue;
            }
        }
        if (fore[p] != 0) {
            UpdatePixel(p, depth, users, background, candidate, frames, pixels);
        }
    }
}

#if defined(__x86_64__)
// The same, 32 pixels at a time: most foreground is users', whose candidates are cleared in
// vector code; the few pixels of no user that lie nearer than the background go one by one.
__attribute__((target("avx2"))) void UpdatePixelsAvx2(const uint16_t* depth, const uint8_t* fore,
                                                      const uint16_t* users, uint16_t* background,
                                                      uint16_t* candidate, uint8_t* frames,
                                                      size_t pixels) {
    const __m256i zero = _mm256_setzero_si256();
    size_t p = 0;
    for (; p + 32 <= pixels; p += 32) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fore + p));
        if (_mm256_testz_si256(f, f)) {
            continue;
        }
        // Per pixel, all ones where foreground; and where no user's and nearer than the
        // background (unsigned d < b).
        const __m256i isFore = _mm256_xor_si256(_mm256_cmpeq_epi8(f, zero), _mm256_set1_epi8(-1));
        __m256i free[2];
        for (int half = 0; half < 2; ++half) {
            const size_t q = p + 16 * half;
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(users + q));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + q));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(background + q));
            const __m256i known = _mm256_or_si256(b, _mm256_cmpeq_epi16(b, zero));
            const __m256i notNearer = _mm256_cmpeq_epi16(_mm256_subs_epu16(known, d), zero);
            free[half] = _mm256_andnot_si256(notNearer, _mm256_cmpeq_epi16(u, zero));
        }
        // 16-bit lanes to bytes, in pixel order again
        const __m256i freeBytes =
            _mm256_permute4x64_epi64(_mm256_packs_epi16(free[0], free[1]), 0xd8);
        const __m256i reset = _mm256_andnot_si256(freeBytes, isFore);
        uint32_t oneByOne =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(freeBytes, isFore)));
        __m256i* counts = reinterpret_cast<__m256i*>(frames + p);
        _mm256_storeu_si256(counts, _mm256_andnot_si256(reset, _mm256_loadu_si256(counts)));
        while (oneByOne != 0) {
            const size_t at = p + static_cast<size_t>(__builtin_ctz(oneByOne));
            oneByOne &= oneByOne - 1;
            UpdatePixel(at, depth, users, background, candidate, frames, pixels);
        }
    }
    for (; p < pixels; ++p) {
        if (fore[p] != 0) {
            UpdatePixel(p, depth, users, background, candidate, frames, pixels);
        }
    }
}
#endif

void UpdatePixels(const uint16_t* depth, const uint8_t* fore, const uint16_t* users,
                  uint16_t* background, uint16_t* candidate, uint8_t* frames, size_t pixels) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        UpdatePixelsAvx2(depth, fore, users, background, candidate, frames, pixels);
        return;
    }
#endif
    UpdatePixelsPlain(depth, fore, users, background, candidate, frames, pixels);
}

}  // namespace

void ValidArea::Reset() {
    width_ = height_ = bandX_ = bandY_ = 0;
    rowFirst_.clear();
    rowLast_.clear();
    columnFirst_.clear();
    columnLast_.clear();
    lowestTop_ = highestBottom_ = 0;
}

void ValidArea::Update(const DepthFrame& frame) {
    const int w = frame.width, h = frame.height;
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        bandX_ = w / 16;
        bandY_ = h / 16;
        rowFirst_.assign(static_cast<size_t>(h), w);
        rowLast_.assign(static_cast<size_t>(h), -1);
        columnFirst_.assign(static_cast<size_t>(w), h);
        columnLast_.assign(static_cast<size_t>(w), -1);
    }
    // Only what lies outside the edges so far is looked at: once learned, a band's width of
    // pixels per row and column.
    const uint16_t* depth = frame.depth_mm;
    for (int j = 0; j < h; ++j) {
        const uint16_t* row = depth + static_cast<size_t>(j) * w;
        int& first = rowFirst_[j];
        int& last = rowLast_[j];
        for (int i = 0; i < first; ++i) {
            if (row[i] != 0) {
                first = i;
                break;
            }
        }
        for (int i = w - 1; i > last; --i) {
            if (row[i] != 0) {
                last = i;
                break;
            }
        }
    }
    lowestTop_ = 0;
    highestBottom_ = h - 1;
    for (int i = 0; i < w; ++i) {
        int& first = columnFirst_[i];
        int& last = columnLast_[i];
        for (int j = 0; j < first; ++j) {
            if (depth[static_cast<size_t>(j) * w + i] != 0) {
                first = j;
                break;
            }
        }
        for (int j = h - 1; j > last; --j) {
            if (depth[static_cast<size_t>(j) * w + i] != 0) {
                last = j;
                break;
            }
        }
        lowestTop_ = std::max(lowestTop_, Top(i));
        highestBottom_ = std::min(highestBottom_, Bottom(i));
    }
}

void BackgroundModel::Reset() {
    width_ = height_ = frames_ = 0;
    background_.clear();
    candidate_.clear();
    candidateFrames_.clear();
}

void BackgroundModel::Uncover(const std::vector<uint16_t>& behind) {
    if (behind.size() != background_.size()) {
        return;
    }
    for (size_t p = 0; p < behind.size(); ++p) {
        if (behind[p] != 0) {
            background_[p] = behind[p];
            candidateFrames_[p] = 0;
        }
    }
}

void BackgroundModel::Classify(const DepthFrame& frame, std::vector<uint8_t>& foreground) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_) {
        width_ = frame.width;
        height_ = frame.height;
        frames_ = 0;
        background_.assign(pixels, 0);
        candidate_.assign(pixels, 0);
        candidateFrames_.assign(pixels, 0);
    }
    foreground.resize(pixels);
    ClassifyPixels(frame.depth_mm, background_.data(), candidateFrames_.data(), foreground.data(),
                   pixels, learning() ? 1 : 0);
}

void BackgroundModel::Update(const DepthFrame& frame, const std::vector<uint8_t>& foreground,
                             const std::vector<uint16_t>& users) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width != width_ || frame.height != height_ || foreground.size() != pixels ||
        users.size() != pixels) {
        return;  // not the frame Classify saw
    }
    UpdatePixels(frame.depth_mm, foreground.data(), users.data(), background_.data(),
                 candidate_.data(), candidateFrames_.data(), pixels);
    if (frames_ < kLearningFrames) {
        ++frames_;
    }
}

}  // namespace tracker
