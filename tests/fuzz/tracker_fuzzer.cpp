// The depth tracker driven as its OpenNI module drives it: depth frames of changing sizes and
// contents (a room of boxes and bodies-like blocks, with holes and noise), each followed by the
// calls a module and its application make (calibration requests, tracking started and stopped,
// resets, every query). Nothing may read or write outside the frame or the tracker's state,
// and what it reports must stay within its contract.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracker/depth_tracker.h"
#include "tracker/user_segmenter.h"

namespace {

constexpr int kMaxSide = 320;
constexpr int kMaxFrames = 40;
constexpr int kJointNumbers = 25;  // OpenNI's numbering runs 1 to 24; 0 and 25 lie outside

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Frame {
    int width = 80;
    int height = 60;
    double fovH = 1.0;
    double fovV = 0.78;
    bool mirrored = false;
    std::vector<uint16_t> depth;
};

// A depth map from a few bytes: a back wall and a floor, blocks standing on it at their own
// depths, then holes and noise.
void Render(FuzzedDataProvider& data, Frame& frame) {
    const int w = frame.width;
    const int h = frame.height;
    frame.depth.assign(static_cast<size_t>(w) * h, 0);
    const uint16_t wall = data.ConsumeIntegralInRange<uint16_t>(0, 10000);
    const int horizon = data.ConsumeIntegralInRange<int>(0, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Below the horizon the floor comes nearer row by row.
            const int below = y - horizon;
            frame.depth[static_cast<size_t>(y) * w + x] =
                below <= 0 ? wall
                           : static_cast<uint16_t>(std::max(400, wall - below * 4000 / (h + 1)));
        }
    }
    const int blocks = data.ConsumeIntegralInRange<int>(0, 6);
    for (int b = 0; b < blocks; ++b) {
        const int x0 = data.ConsumeIntegralInRange<int>(-w / 4, w);
        const int y0 = data.ConsumeIntegralInRange<int>(-h / 4, h);
        const int bw = data.ConsumeIntegralInRange<int>(1, w);
        const int bh = data.ConsumeIntegralInRange<int>(1, h + h / 2);
        const uint16_t z = data.ConsumeIntegralInRange<uint16_t>(0, 12000);
        for (int y = std::max(0, y0); y < std::min(h, y0 + bh); ++y) {
            for (int x = std::max(0, x0); x < std::min(w, x0 + bw); ++x) {
                frame.depth[static_cast<size_t>(y) * w + x] = z;
            }
        }
    }
    // Single pixels: holes, spikes, any value at all.
    const int pixels = data.ConsumeIntegralInRange<int>(0, 32);
    for (int p = 0; p < pixels; ++p) {
        const size_t at = data.ConsumeIntegralInRange<size_t>(0, frame.depth.size() - 1);
        frame.depth[at] = data.ConsumeIntegral<uint16_t>();
    }
}

// `bReset`: the tracker was reset since the frame, which leaves it no labels until the next.
void CheckState(const tracker::DepthTracker& tracker, const Frame& frame, bool bReset) {
    const std::vector<uint16_t>& labels = tracker.labels();
    Check(labels.size() == frame.depth.size() || (bReset && labels.empty()));
    const std::vector<uint16_t> users = tracker.Users();
    std::vector<bool> present(tracker::kMaxUsers + 1, false);
    for (uint16_t user : users) {
        Check(user >= 1 && user <= tracker::kMaxUsers && !present[user]);
        present[user] = true;
    }
    for (uint16_t label : labels) {
        Check(label <= tracker::kMaxUsers && (label == 0 || present[label]));
    }
    for (int user = 0; user <= tracker::kMaxUsers + 1; ++user) {
        const auto id = static_cast<uint16_t>(user);
        const bool bPresent = user <= tracker::kMaxUsers && present[user];
        Check(tracker.CentreOfMass(id).has_value() == bPresent);
        Check(!tracker.IsTracking(id) || tracker.IsCalibrated(id));
        for (int joint = 0; joint <= kJointNumbers; ++joint) {
            const auto estimate = tracker.Joint(id, joint);
            Check(!estimate || bPresent);
            if (estimate) {
                Check(estimate->confidence >= 0 && estimate->confidence <= 1);
                Check(std::isfinite(estimate->position.x) && std::isfinite(estimate->position.y) &&
                      std::isfinite(estimate->position.z));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    tracker::DepthTracker tracker;
    Frame frame;
    for (int n = 0; n < kMaxFrames && data.remaining_bytes() > 0; ++n) {
        if (data.ConsumeBool()) {
            // Another size or projection, as when the depth node's mode changes.
            frame.width = data.ConsumeIntegralInRange<int>(1, kMaxSide);
            frame.height = data.ConsumeIntegralInRange<int>(1, kMaxSide * 3 / 4);
            frame.fovH = data.ConsumeFloatingPointInRange<double>(0.05, 3.0);
            frame.fovV = data.ConsumeFloatingPointInRange<double>(0.05, 3.0);
            frame.mirrored = data.ConsumeBool();
        }
        // A still frame repeats the last one, as a camera looking at a still room does.
        if (frame.depth.size() != static_cast<size_t>(frame.width) * frame.height ||
            data.ConsumeBool()) {
            Render(data, frame);
        }
        const tracker::DepthFrame depth{frame.width, frame.height, frame.depth.data(),
                                        frame.fovH,  frame.fovV,   frame.mirrored};
        const std::vector<tracker::TrackerEvent> events = tracker.ProcessFrame(depth);
        // The application's answers, as the program gives them: calibrate whoever appears,
        // track whoever is calibrated.
        for (const tracker::TrackerEvent& event : events) {
            Check(event.user >= 1 && event.user <= tracker::kMaxUsers);
            if (event.kind == tracker::TrackerEvent::Kind::NewUser) {
                tracker.RequestCalibration(event.user);
            } else if (event.kind == tracker::TrackerEvent::Kind::CalibrationEnd && event.success) {
                // Not checked: a later event of the same frame may have lost the user.
                tracker.StartTracking(event.user);
            }
        }
        // Then calls of any kind, for any id, as another application might make.
        bool bReset = false;
        const int calls = data.ConsumeIntegralInRange<int>(0, 4);
        for (int c = 0; c < calls; ++c) {
            const auto user = data.ConsumeIntegralInRange<uint16_t>(0, tracker::kMaxUsers + 1);
            switch (data.ConsumeIntegralInRange<int>(0, 6)) {
                case 0:
                    tracker.RequestCalibration(user);
                    break;
                case 1:
                    tracker.AbortCalibration(user);
                    break;
                case 2:
                    tracker.StartTracking(user);
                    break;
                case 3:
                    tracker.StopTracking(user);
                    break;
                case 4:
                    tracker.ResetUser(user);
                    break;
                case 5:
                    tracker.Reset();
                    bReset = true;
                    break;
                default:
                    break;
            }
        }
        CheckState(tracker, frame, bReset);
    }
    return 0;
}
