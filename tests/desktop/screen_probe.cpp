// Reads screenshots back as pixels for the desktop test. Regions are X Y W H in screen pixels;
// COLOUR is R,G,B. Every command prints its answer on one line; exit status 2 on bad use.
//
//   screen_probe pixel SHOT X Y                          R G B of one pixel
//   screen_probe share SHOT X Y W H COLOUR               fraction of the region showing COLOUR
//   screen_probe find SHOT X Y W H COLOUR shown|backdrop  X Y of a pixel whose 7x7 patch all
//                                                        differs from (shown) or is (backdrop)
//                                                        COLOUR; exit status 1 when none
//   screen_probe changed SHOT_A SHOT_B X Y W H           fraction of the region that differs
//   screen_probe alpha OPAQUE BLENDED X Y W H COLOUR [BLENDED_COLOUR]
//                                                        alpha 0..255 that blends the picture of
//                                                        OPAQUE (shot over a backdrop of COLOUR)
//                                                        over BLENDED_COLOUR (default COLOUR)
//                                                        into BLENDED, fitted over the pixels
//                                                        OPAQUE shows clearly

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Two colours count as the same within this difference per channel (compositors and screen
// grabs may round).
constexpr int kTolerance = 3;
// A pixel shows the picture clearly when it differs from the backdrop by this much.
constexpr int kClearDifference = 40;
constexpr int kPatchRadius = 3;

struct Region {
    int x, y, w, h;
};

int Usage() {
    std::fprintf(stderr, "screen_probe: bad arguments (see the source for the commands)\n");
    return 2;
}

std::optional<QImage> Load(const char* path) {
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull()) {
        std::fprintf(stderr, "screen_probe: cannot read %s\n", path);
        return std::nullopt;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

std::optional<QRgb> ParseColour(const char* text) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(text, "%d,%d,%d", &r, &g, &b) != 3) {
        return std::nullopt;
    }
    return qRgb(r, g, b);
}

int Difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

Region Clip(Region region, const QImage& image) {
    const int left = std::max(region.x, 0);
    const int top = std::max(region.y, 0);
    const int right = std::min(region.x + region.w, image.width());
    const int bottom = std::min(region.y + region.h, image.height());
    return Region{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

bool PatchIs(const QImage& image, int x, int y, QRgb colour, bool shown) {
    for (int dy = -kPatchRadius; dy <= kPatchRadius; ++dy) {
        for (int dx = -kPatchRadius; dx <= kPatchRadius; ++dx) {
            const QRgb pixel = image.pixel(x + dx, y + dy);
            const bool isColour = Difference(pixel, colour) <= kTolerance;
            if (shown ? Difference(pixel, colour) < kClearDifference : !isColour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const std::string command = argv[1];
    const auto number = [&](int i) { return std::atoi(argv[i]); };
    const auto region = [&](int i) {
        return Region{number(i), number(i + 1), number(i + 2), number(i + 3)};
    };

    if (command == "pixel" && argc == 5) {
        const auto shot = Load(argv[2]);
        if (!shot || !shot->valid(number(3), number(4))) {
            return Usage();
        }
        const QRgb pixel = shot->pixel(number(3), number(4));
        std::printf("%d %d %d\n", qRed(pixel), qGreen(pixel), qBlue(pixel));
        return 0;
    }
    if (command == "share" && argc == 8) {
        const auto shot = Load(argv[2]);
        const auto colour = ParseColour(argv[7]);
        if (!shot || !colour) {
            return Usage();
        }
        const Region r = Clip(region(3), *shot);
        long same = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                same += Difference(shot->pixel(x, y), *colour) <= kTolerance ? 1 : 0;
            }
        }
        const long total = static_cast<long>(r.w) * r.h;
        std::printf("%.4f\n", total > 0 ? static_cast<double>(same) / total : 0.0);
        return 0;
    }
    if (command == "find" && argc == 9) {
        const auto shot = Load(argv[2]);
        const auto colour = ParseColour(argv[7]);
        const std::string kind = argv[8];
        if (!shot || !colour || (kind != "shown" && kind != "backdrop")) {
            return Usage();
        }
        const Region r = Clip(region(3), *shot);
        // From the middle outwards in rows, so the point lies well inside the region.
        for (int step = 0; step < r.h / 2; step += 2) {
            for (const int y : {r.y + r.h / 2 + step, r.y + r.h / 2 - step}) {
                if (y - kPatchRadius < r.y || y + kPatchRadius >= r.y + r.h) {
                    continue;
                }
                for (int x = r.x + kPatchRadius + 8; x + kPatchRadius + 8 < r.x + r.w; x += 2) {
                    if (PatchIs(*shot, x, y, *colour, kind == "shown")) {
                        std::printf("%d %d\n", x, y);
                        return 0;
                    }
                }
            }
        }
        return 1;
    }
    if (command == "changed" && argc == 8) {
        const auto a = Load(argv[2]);
        const auto b = Load(argv[3]);
        if (!a || !b || a->size() != b->size()) {
            return Usage();
        }
        const Region r = Clip(region(4), *a);
        long changed = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                changed += Difference(a->pixel(x, y), b->pixel(x, y)) > kTolerance ? 1 : 0;
            }
        }
        const long total = static_cast<long>(r.w) * r.h;
        std::printf("%.4f\n", total > 0 ? static_cast<double>(changed) / total : 0.0);
        return 0;
    }
    if (command == "alpha" && (argc == 9 || argc == 10)) {
        const auto opaque = Load(argv[2]);
        const auto blended = Load(argv[3]);
        const auto colour = ParseColour(argv[8]);
        const auto under = ParseColour(argv[argc == 10 ? 9 : 8]);
        if (!opaque || !blended || !colour || !under || opaque->size() != blended->size()) {
            return Usage();
        }
        // Least squares over every channel of the clear pixels: blended - backdrop =
        // alpha * (opaque - backdrop).
        const Region r = Clip(region(4), *opaque);
        double numerator = 0;
        double denominator = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                const QRgb p = opaque->pixel(x, y);
                if (Difference(p, *colour) < kClearDifference) {
                    continue;
                }
                const QRgb m = blended->pixel(x, y);
                const int channels[3][3] = {{qRed(p), qRed(m), qRed(*under)},
                                            {qGreen(p), qGreen(m), qGreen(*under)},
                                            {qBlue(p), qBlue(m), qBlue(*under)}};
                for (const auto& c : channels) {
                    numerator += double(c[1] - c[2]) * (c[0] - c[2]);
                    denominator += double(c[0] - c[2]) * (c[0] - c[2]);
                }
            }
        }
        if (denominator <= 0) {
            return 1;
        }
        std::printf("%.1f\n", 255.0 * numerator / denominator);
        return 0;
    }
    return Usage();
}
