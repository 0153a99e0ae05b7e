// Writes the depth map of one frame of a scene as a 16-bit binary PGM (millimetres, 0 where
// nothing was measured), optionally played through a real camera's preset: what the scene
// README's pictures and the figures beside them were made from.
//
//   scene_depth_frame SCENE FRAME OUT.pgm [kinect-raw | kinect-registered]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scene/camera_artefacts.h"
#include "scene/scene_parser.h"
#include "scene/scene_playback.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s SCENE FRAME OUT.pgm [kinect-raw | kinect-registered]\n",
                     argv[0]);
        return 2;
    }
    scene::SceneDescription description;
    const scene::SceneLoadResult loaded = scene::LoadSceneFile(argv[1], description);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return 1;
    }
    char* end = nullptr;
    const long frame = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || frame < 0 || frame > 10'000'000) {
        std::fprintf(stderr, "%s: not a frame number\n", argv[2]);
        return 2;
    }
    if (argc == 5 && !scene::ApplyCameraPreset(argv[4], description.sensor)) {
        std::fprintf(stderr, "%s: unknown camera, known: %s\n", argv[4],
                     scene::CameraPresetNames().c_str());
        return 2;
    }
    scene::ScenePlayback session(std::move(description));
    for (long k = 0; k < frame; ++k) {
        session.Advance(false);
    }
    session.Advance(true);
    const scene::SceneFrame& depth = session.depthFrame();
    std::ofstream out(argv[3], std::ios::binary);
    out << "P5\n" << depth.width << " " << depth.height << "\n65535\n";
    std::vector<unsigned char> bytes;
    bytes.reserve(depth.depth_mm.size() * 2);
    for (uint16_t z : depth.depth_mm) {
        bytes.push_back(static_cast<unsigned char>(z >> 8));
        bytes.push_back(static_cast<unsigned char>(z & 0xff));
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[3]);
        return 1;
    }
    return 0;
}
