// Each effect beside the OpenCV operation closest to it, in the same run, on the same grey
// pictures: ours on the program's 24-bit frame buffers, OpenCV on the same pixels as 8-bit
// three-channel images (the automatic threshold: on the grey plane, the only form OpenCV's
// Otsu takes). The effects work in place, so before each timed call the frame is restored from
// its copy, outside the timed part; OpenCV's inputs are copied the same way, so that both sides
// start from pictures just written, and OpenCV's calls write to images of their own.
//
// Each benchmark times ours and OpenCV's in turn in every iteration and prints OpenCV's time
// (peer_us) and the ratio (x_peer, below 1: ours is faster).
//
// OpenCV runs on one thread, as the effects do, unless --opencv_threads=N says otherwise (-1:
// OpenCV's own choice).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "common/frame_buffer.h"
#include "effects/auto_threshold.h"
#include "effects/diff_effect.h"
#include "effects/edge_effect.h"
#include "effects/halve_frame.h"
#include "grey_frames.h"

namespace {

constexpr int kFrames = 8;
constexpr int kEdgeThresholdOffset = 40;

struct Pictures {
    std::string source;
    std::vector<FrameHandle> full;     // 640 x 480
    std::vector<FrameHandle> reduced;  // 320 x 240
    std::vector<std::vector<uint8_t>> greyPlanes;
};

std::vector<FrameHandle> LoadFrames(int width, int height, std::string& source) {
    std::vector<FrameHandle> frames;
    for (const DepthMap& map : LoadDepthMaps(width, height, kFrames, source)) {
        frames.push_back(GreyFrame(map));
    }
    return frames;
}

const Pictures& TestPictures() {
    static const Pictures pictures = [] {
        Pictures p;
        p.full = LoadFrames(640, 480, p.source);
        p.reduced = LoadFrames(320, 240, p.source);
        for (const FrameHandle& frame : p.reduced) {
            p.greyPlanes.push_back(GreyPlane(frame.get()));
        }
        return p;
    }();
    return pictures;
}

size_t PixelBytes(const BITMAPINFOHEADER* pFrame) {
    return FramePixelBytes(pFrame->biWidth, pFrame->biHeight);
}

void Restore(BITMAPINFOHEADER* pWork, const BITMAPINFOHEADER* pPicture) {
    std::memcpy(pWork, pPicture, sizeof(BITMAPINFOHEADER) + PixelBytes(pPicture));
}

cv::Mat ImageOf(const BITMAPINFOHEADER* pFrame) {
    return cv::Mat(pFrame->biHeight, pFrame->biWidth, CV_8UC3,
                   const_cast<uint8_t*>(FramePixels(pFrame)), FrameStride(pFrame));
}

// One side of a comparison: `prepare(k)` readies frame k outside the timing, `work(k)` is timed.
struct Side {
    std::function<void(int)> prepare;
    std::function<void(int)> work;
};

double TimeOnce(const Side& side, int k) {
    side.prepare(k);
    const double start = ThreadSeconds();
    side.work(k);
    return ThreadSeconds() - start;
}

// Ours and the peer in turn, in every iteration, on the same frame; the iteration time is
// ours, the counters peer_us (the peer's time per call) and x_peer (ours / the peer's).
void TimePair(benchmark::State& state, const Side& ours, const Side& peer) {
    double oursSeconds = 0;
    double peerSeconds = 0;
    int k = 0;
    for (auto _ : state) {
        const double seconds = TimeOnce(ours, k);
        state.SetIterationTime(seconds);
        oursSeconds += seconds;
        peerSeconds += TimeOnce(peer, k);
        k = (k + 1) % kFrames;
    }
    state.counters["peer_us"] =
        benchmark::Counter(peerSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_peer"] = peerSeconds > 0 ? oursSeconds / peerSeconds : 0;
}

bool HavePictures(benchmark::State& state) {
    if (TestPictures().full.size() != kFrames || TestPictures().reduced.size() != kFrames) {
        state.SkipWithError(("no pictures: " + TestPictures().source).c_str());
        return false;
    }
    return true;
}

// HalveFrame beside OpenCV's area resize to half size.
void BM_HalveFrame(benchmark::State& state) {
    if (!HavePictures(state)) {
        return;
    }
    const auto& pictures = TestPictures().full;
    FrameHandle work(AllocateFrame(640, 480));
    FrameHandle peerWork(AllocateFrame(640, 480));
    cv::Mat reduced;
    const Side ours{[&](int k) { Restore(work.get(), pictures[k].get()); },
                    [&](int) {
                        HalveFrame(work.get());
                        benchmark::DoNotOptimize(work.get());
                    }};
    const Side peer{[&](int k) { Restore(peerWork.get(), pictures[k].get()); },
                    [&](int) {
                        cv::resize(ImageOf(peerWork.get()), reduced, cv::Size(320, 240), 0, 0,
                                   cv::INTER_AREA);
                        benchmark::DoNotOptimize(reduced.data);
                    }};
    TimePair(state, ours, peer);
}

// DiffEffect beside OpenCV's absdiff and an inverted binary threshold at 20.
void BM_DiffEffect(benchmark::State& state) {
    if (!HavePictures(state)) {
        return;
    }
    const auto& pictures = TestPictures().reduced;
    FrameHandle work(AllocateFrame(320, 240));
    FrameHandle store(AllocateFrame(320, 240));
    std::memset(FramePixels(store.get()), 0, PixelBytes(store.get()));
    // Each frame is compared with the one before it, as in the running program; for OpenCV
    // the previous picture is the one restored for the iteration before.
    FrameHandle peerWork[2] = {FrameHandle(AllocateFrame(320, 240)),
                               FrameHandle(AllocateFrame(320, 240))};
    cv::Mat difference;
    const Side ours{[&](int k) { Restore(work.get(), pictures[k].get()); },
                    [&](int) {
                        DiffEffect(work.get(), FramePixels(store.get()));
                        benchmark::DoNotOptimize(work.get());
                    }};
    const Side peer{[&](int k) { Restore(peerWork[k % 2].get(), pictures[k].get()); },
                    [&](int k) {
                        cv::absdiff(ImageOf(peerWork[k % 2].get()),
                                    ImageOf(peerWork[(k + 1) % 2].get()), difference);
                        cv::threshold(difference, difference, 20, 255, cv::THRESH_BINARY_INV);
                        benchmark::DoNotOptimize(difference.data);
                    }};
    TimePair(state, ours, peer);
}

int EdgeThreshold() {
    return AutoThreshold(TestPictures().reduced[0].get()) + kEdgeThresholdOffset;
}

// EdgeEffect beside OpenCV's threshold and a 3 x 3 filter with the same kernel.
void BM_EdgeEffect(benchmark::State& state) {
    if (!HavePictures(state)) {
        return;
    }
    const auto& pictures = TestPictures().reduced;
    const int threshold = EdgeThreshold();
    cv::Mat kernel(3, 3, CV_32F);
    for (int i = 0; i < 9; ++i) {
        kernel.at<float>(i / 3, i % 3) = g_aLaplacianKernel[i];
    }
    FrameHandle work(AllocateFrame(320, 240));
    FrameHandle peerWork(AllocateFrame(320, 240));
    cv::Mat classes;
    cv::Mat laplacian;
    const Side ours{[&](int k) { Restore(work.get(), pictures[k].get()); },
                    [&](int) {
                        EdgeEffect(threshold, work.get());
                        benchmark::DoNotOptimize(work.get());
                    }};
    const Side peer{[&](int k) { Restore(peerWork.get(), pictures[k].get()); },
                    [&](int) {
                        cv::threshold(ImageOf(peerWork.get()), classes, threshold, 255,
                                      cv::THRESH_BINARY_INV);
                        cv::filter2D(classes, laplacian, CV_16S, kernel);
                        benchmark::DoNotOptimize(laplacian.data);
                    }};
    TimePair(state, ours, peer);
}

// AutoThreshold beside OpenCV's Otsu threshold of the grey plane.
void BM_AutoThreshold(benchmark::State& state) {
    if (!HavePictures(state)) {
        return;
    }
    const auto& pictures = TestPictures().reduced;
    const auto& planes = TestPictures().greyPlanes;
    FrameHandle work(AllocateFrame(320, 240));
    std::vector<uint8_t> plane(planes[0].size());
    cv::Mat binary;
    const Side ours{[&](int k) { Restore(work.get(), pictures[k].get()); },
                    [&](int) { benchmark::DoNotOptimize(AutoThreshold(work.get())); }};
    const Side peer{[&](int k) { std::memcpy(plane.data(), planes[k].data(), plane.size()); },
                    [&](int) {
                        const cv::Mat grey(240, 320, CV_8UC1, plane.data());
                        benchmark::DoNotOptimize(cv::threshold(
                            grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
                    }};
    TimePair(state, ours, peer);
}

void Register(const char* name, void (*function)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, function)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", Fastest);
}

void RegisterAll() {
    Register("HalveFrame_vs_OpenCV_resize_INTER_AREA", BM_HalveFrame);
    Register("DiffEffect_vs_OpenCV_absdiff_threshold", BM_DiffEffect);
    Register("EdgeEffect_vs_OpenCV_threshold_filter2D", BM_EdgeEffect);
    Register("AutoThreshold_vs_OpenCV_threshold_OTSU", BM_AutoThreshold);
}

// Takes --opencv_threads=N out of the arguments before the benchmark library sees them.
int OpenCvThreads(int& argc, char** argv) {
    const std::string flag = "--opencv_threads=";
    int threads = 1;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(flag, 0) == 0) {
            threads = std::stoi(argument.substr(flag.size()));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return threads;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = OpenCvThreads(argc, argv);
    cv::setNumThreads(threads);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("pictures", TestPictures().source);
    benchmark::AddCustomContext("opencv threads", std::to_string(cv::getNumThreads()));
    if (!TestPictures().reduced.empty()) {
        benchmark::AddCustomContext("edge threshold", std::to_string(EdgeThreshold()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
