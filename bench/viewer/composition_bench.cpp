// The composition of one frame, per display mode and Labeling, on the demo scene's exact depth
// and on the same frames with the scene sensor's noise on (depth that varies from pixel to
// pixel, as a structured-light camera's does), against the memory floor: a
// plain copy of the same bytes (the three maps read, the frame written), timed in the same
// iterations so that both see the same machine. Counters: floor_us, the floor's time per
// frame, and x_floor, composition time / floor time. Both are timed on the thread's own CPU
// clock, so that time the thread spends waiting for a core on a loaded machine counts for
// neither.
//
// BM_ComposeFresh is the running program's condition: before each composition another thread,
// on another core, writes the next frame's depth, label and image maps into the same buffers
// (as the sensor's capture thread does after rendering), so that the composition finds them in
// that core's cache or in the shared one, not in its own. Its floor copies maps written the
// same way. The writer takes the second CPU of the process's affinity mask (taskset -c N,M),
// else the CPU after the first one; SALTIRO_WRITER_CPU chooses another.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_timing.h"
#include "bench_frames.h"
#include "common/frame_buffer.h"
#include "viewer/frame_composition.h"
#include "viewer/prepare_frame_buffers.h"

namespace {

// The calling thread's CPU time.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(int64_t{t.tv_sec} * 1000000000 + t.tv_nsec));
    }
};
using Clock = ThreadClock;

const std::vector<BenchFrame>& FramesOf(int width, int height, bool bNoisy) {
    static std::map<std::tuple<int, int, bool>, std::vector<BenchFrame>> cache;
    auto [it, bInserted] = cache.try_emplace({width, height, bNoisy});
    if (bInserted) {
        std::string source;
        it->second = LoadBenchFrames(width, height, bNoisy, source);
        // How much of the depth comes in runs: the share of blocks of eight pixels of one
        // depth, and of pixels whose depth is their left neighbour's.
        size_t nBlocks = 0, nEvenBlocks = 0, nPixels = 0, nRepeats = 0;
        for (const BenchFrame& frame : it->second) {
            const std::vector<uint16_t>& d = frame.depth_mm;
            for (size_t i = 0; i + 8 <= d.size(); i += 8, ++nBlocks) {
                nEvenBlocks += std::all_of(d.begin() + i, d.begin() + i + 8,
                                           [&](uint16_t n) { return n == d[i]; });
            }
            for (size_t i = 1; i < d.size(); ++i, ++nPixels) {
                nRepeats += d[i] == d[i - 1];
            }
        }
        std::fprintf(stderr,
                     "%d x %d frames: %s; blocks of eight of one depth %.0f %%, pixels of their "
                     "left neighbour's depth %.0f %%\n",
                     width, height, source.c_str(),
                     100.0 * nEvenBlocks / std::max<size_t>(nBlocks, 1),
                     100.0 * nRepeats / std::max<size_t>(nPixels, 1));
    }
    return it->second;
}

struct Buffers {
    FrameBuffer pFrame;
    FrameBuffer pPrevFrame;
    Buffers(int width, int height) { PrepareFrameBuffers(pFrame, pPrevFrame, width, height); }
};

// The floor: the camera image copied into the frame; the depth and label maps copied, piece
// by piece, into a scratch area small enough to stay in the first-level cache, so that they
// are read whole at copy speed without adding writes to memory.
void CopyFloor(const FrameMaps& maps, BITMAPINFOHEADER* pFrame) {
    static uint8_t aScratch[8192];
    const size_t nPixels = static_cast<size_t>(maps.width) * maps.height;
    std::memcpy(FramePixels(pFrame), maps.rgb, 3 * nPixels);
    for (const uint16_t* pMap : {maps.depth_mm, maps.labels}) {
        const auto* pBytes = reinterpret_cast<const uint8_t*>(pMap);
        const size_t nBytes = nPixels * sizeof(uint16_t);
        for (size_t i = 0; i < nBytes; i += sizeof aScratch) {
            std::memcpy(aScratch, pBytes + i, std::min(sizeof aScratch, nBytes - i));
            benchmark::ClobberMemory();
        }
    }
    benchmark::ClobberMemory();
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Args: width, height, display mode, Labeling, sensor noise.
void BM_Compose(benchmark::State& state) {
    const auto& frames = FramesOf(int(state.range(0)), int(state.range(1)), state.range(4) != 0);
    if (frames.empty()) {
        state.SkipWithError("no demo scene frames");
        return;
    }
    const CompositionSettings settings{int(state.range(2)), BOOL(state.range(3)), 20, 200};
    Buffers buffers(frames[0].width, frames[0].height);
    Buffers floorBuffers(frames[0].width, frames[0].height);
    double dComposeSeconds = 0;
    double dFloorSeconds = 0;
    size_t nFrame = 0;
    for (auto _ : state) {
        const BenchFrame& frame = frames[nFrame++ % frames.size()];
        Clock::time_point start = Clock::now();
        ComposeFramePixels(frame.Maps(), settings, 0, g_afDepthHistogram, buffers.pFrame.get());
        benchmark::ClobberMemory();
        const double dCompose = SecondsSince(start);
        state.SetIterationTime(dCompose);
        dComposeSeconds += dCompose;

        // The floor copies the frame half the cycle away, not the one just composed: each
        // frame's maps were last read four iterations before by the other, so neither finds
        // them in the cache the other has just filled.
        start = Clock::now();
        CopyFloor(frames[(nFrame - 1 + frames.size() / 2) % frames.size()].Maps(),
                  floorBuffers.pFrame.get());
        dFloorSeconds += SecondsSince(start);
    }
    state.counters["floor_us"] =
        benchmark::Counter(dFloorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_floor"] = dFloorSeconds > 0 ? dComposeSeconds / dFloorSeconds : 0;
}

// The CPUs the composing thread and the writer run on.
struct CpuPair {
    int nComposer = -1;
    int nWriter = -1;
};

CpuPair ChooseCpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CpuPair cpus;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        return cpus;
    }
    for (int n = 0; n < CPU_SETSIZE; ++n) {
        if (CPU_ISSET(n, &mask)) {
            (cpus.nComposer < 0 ? cpus.nComposer : cpus.nWriter) = n;
            if (cpus.nWriter >= 0) {
                break;
            }
        }
    }
    const long nCpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus.nWriter < 0 && cpus.nComposer >= 0 && nCpus > 1) {
        cpus.nWriter = static_cast<int>((cpus.nComposer + 1) % nCpus);
    }
    if (const char* pCpu = std::getenv("SALTIRO_WRITER_CPU")) {
        cpus.nWriter = std::atoi(pCpu);
    }
    return cpus;
}

bool PinTo(pthread_t thread, int nCpu) {
    if (nCpu < 0) {
        return false;
    }
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(nCpu, &mask);
    return pthread_setaffinity_np(thread, sizeof mask, &mask) == 0;
}

// The sensor's map buffers, rewritten for every frame by a thread of their own on request.
class MapWriter {
public:
    MapWriter(const std::vector<BenchFrame>& frames, int nCpu)
        : frames_(frames),
          depth_(frames[0].depth_mm.size()),
          labels_(frames[0].labels.size()),
          rgb_(frames[0].rgb.size()),
          thread_([this, nCpu] {
              bPinned_.store(PinTo(pthread_self(), nCpu));
              Run();
          }) {}
    ~MapWriter() {
        request_.store(-1);
        request_.notify_one();
        thread_.join();
    }

    // Whether the writer runs on the CPU it was given; known after the first Write.
    bool Pinned() const { return bPinned_.load(); }

    // Has frame `nFrame` of the cycle written into the buffers and returns their maps.
    FrameMaps Write(size_t nFrame) {
        written_.store(false);
        request_.store(static_cast<long>(nFrame % frames_.size()));
        request_.notify_one();
        written_.wait(false);
        FrameMaps maps = frames_[0].Maps();
        maps.depth_mm = depth_.data();
        maps.labels = labels_.data();
        maps.rgb = rgb_.data();
        return maps;
    }

private:
    static constexpr long IDLE = -2;

    void Run() {
        for (;;) {
            request_.wait(IDLE);
            const long nRequest = request_.exchange(IDLE);
            if (nRequest == -1) {
                return;
            }
            // The order of the sensor's nodes: depth, image, users.
            const BenchFrame& frame = frames_[static_cast<size_t>(nRequest)];
            std::copy(frame.depth_mm.begin(), frame.depth_mm.end(), depth_.begin());
            std::copy(frame.rgb.begin(), frame.rgb.end(), rgb_.begin());
            std::copy(frame.labels.begin(), frame.labels.end(), labels_.begin());
            written_.store(true);
            written_.notify_one();
        }
    }

    const std::vector<BenchFrame>& frames_;
    std::vector<uint16_t> depth_;
    std::vector<uint16_t> labels_;
    std::vector<uint8_t> rgb_;
    std::atomic<long> request_{IDLE};
    std::atomic<bool> written_{false};
    std::atomic<bool> bPinned_{false};
    std::thread thread_;
};

// Args as BM_Compose. Each composition reads maps just written on the writer's core; so does
// each floor copy.
void BM_ComposeFresh(benchmark::State& state) {
    const auto& frames = FramesOf(int(state.range(0)), int(state.range(1)), state.range(4) != 0);
    if (frames.empty()) {
        state.SkipWithError("no demo scene frames");
        return;
    }
    const CpuPair cpus = ChooseCpus();
    if (cpus.nWriter == cpus.nComposer) {
        state.SkipWithError("the writer needs a CPU of its own");
        return;
    }
    const CompositionSettings settings{int(state.range(2)), BOOL(state.range(3)), 20, 200};
    Buffers buffers(frames[0].width, frames[0].height);
    Buffers floorBuffers(frames[0].width, frames[0].height);
    MapWriter writer(frames, cpus.nWriter);
    writer.Write(0);
    if (!PinTo(pthread_self(), cpus.nComposer) || !writer.Pinned()) {
        state.SkipWithError("the composer or the writer cannot be pinned to its CPU");
        return;
    }
    double dComposeSeconds = 0;
    double dFloorSeconds = 0;
    size_t nFrame = 0;
    for (auto _ : state) {
        const FrameMaps maps = writer.Write(nFrame++);
        Clock::time_point start = Clock::now();
        ComposeFramePixels(maps, settings, 0, g_afDepthHistogram, buffers.pFrame.get());
        benchmark::ClobberMemory();
        const double dCompose = SecondsSince(start);
        state.SetIterationTime(dCompose);
        dComposeSeconds += dCompose;

        const FrameMaps floorMaps = writer.Write(nFrame + frames.size() / 2);
        start = Clock::now();
        CopyFloor(floorMaps, floorBuffers.pFrame.get());
        dFloorSeconds += SecondsSince(start);
    }
    state.counters["floor_us"] =
        benchmark::Counter(dFloorSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_floor"] = dFloorSeconds > 0 ? dComposeSeconds / dFloorSeconds : 0;
    state.counters["writer_cpu"] = cpus.nWriter;
}

void ComposeArgs(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "mode", "labeling", "noisy"});
    for (int bNoisy : {0, 1}) {
        for (auto [w, h] : {std::pair{640, 480}, std::pair{320, 240}}) {
            for (int nMode = 0; nMode <= 5; ++nMode) {
                for (int bLabeling : {0, 1}) {
                    bench->Args({w, h, nMode, bLabeling, bNoisy});
                }
            }
        }
    }
}

// With --benchmark_repetitions, "min" is the figure least disturbed by other load.
BENCHMARK(BM_Compose)
    ->Apply(ComposeArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

// The exact depth in every mode, and the noisy depth in the program's default mode.
void ComposeFreshArgs(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "mode", "labeling", "noisy"});
    for (auto [w, h] : {std::pair{640, 480}, std::pair{320, 240}}) {
        for (int nMode = 0; nMode <= 5; ++nMode) {
            for (int bLabeling : {0, 1}) {
                bench->Args({w, h, nMode, bLabeling, 0});
            }
        }
        bench->Args({w, h, 1, 1, 1});
    }
}

BENCHMARK(BM_ComposeFresh)
    ->Apply(ComposeFreshArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
