#include <algorithm>
#include <cmath>

#include "depth_frames.h"

namespace {

// A wall 4 m away, a floor rising towards the sensor below the horizon, and two rounded bodies
// that move a little from map to map, each with a strip without depth beside it (the sensor's
// shadow).
DepthMap SyntheticRoom(int width, int height, int k) {
    DepthMap map{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
    struct Body {
        double cx, top, bottom, radius, depth_mm;
    };
    const Body bodies[2] = {
        {0.35 * width + 2 * k, 0.20 * height, 0.90 * height, 0.08 * width, 1800},
        {0.68 * width - 2 * k, 0.30 * height, 0.85 * height, 0.06 * width, 2700},
    };
    const double horizon = 0.45 * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double depth = 4000;
            if (y > horizon) {
                depth = std::min(4000.0, 700.0 * height / (y - horizon));
            }
            for (const Body& body : bodies) {
                const double dy =
                    y < body.top ? body.top - y : (y > body.bottom ? y - body.bottom : 0);
                const double dx = x - body.cx;
                const double dist2 = dx * dx + dy * dy;
                if (dist2 < body.radius * body.radius && body.depth_mm < depth) {
                    depth = body.depth_mm - std::sqrt(body.radius * body.radius - dist2) * 2;
                } else if (dy == 0 && dx >= body.radius && dx < body.radius + 0.02 * width &&
                           body.depth_mm < depth) {
                    depth = 0;
                }
            }
            map.depth_mm[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(depth);
        }
    }
    return map;
}

}  // namespace

std::vector<DepthMap> LoadDepthMaps(int width, int height, int count, std::string& source) {
    std::vector<DepthMap> maps;
    for (int k = 0; k < count; ++k) {
        maps.push_back(SyntheticRoom(width, height, k));
    }
    source = "synthetic room";
    return maps;
}
