#pragma once
// Platform-internal: what each pass of a frame cost, for benchmarks. It
// always counts triangles and draw calls per pass; with `timing` on it also
// waits for the GPU at every mark, so that a pass's time is its own (the
// frame then takes longer than it would), and takes the processor time the
// process spent in it (a software GPU's threads included).
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/render/RenderSystem.hpp"
#include "engine/render/internal/Device.hpp"

namespace th::gl {

class PassProfile {
public:
    explicit PassProfile(Device& d) : d_(d) {}
    bool timing = false;

    void BeginFrame() {
        passes_.clear();
        current_ = -1;
        Close();
    }
    // Passes marked from now on are named `prefix` + name: another camera's ("" for the main one).
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    const std::string& prefix() const { return prefix_; }
    // Closes the running pass and opens `name`; a name met before adds to it.
    void Mark(const char* pass) {
        Close();
        current_ = -1;
        std::string name = prefix_ + pass;
        for (size_t i = 0; i < passes_.size(); ++i)
            if (passes_[i].name == name) current_ = static_cast<int>(i);
        if (current_ < 0) {
            passes_.push_back({name, 0, 0, 0, 0});
            current_ = static_cast<int>(passes_.size()) - 1;
        }
    }
    void EndFrame() {
        Close();
        current_ = -1;
    }
    const std::vector<RenderPassCost>& passes() const { return passes_; }

private:
    static double cpuMs() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    }
    void Close() {
        double cpu = 0;
        if (timing) {
            glFinish();
            cpu = cpuMs();
        }
        auto now = std::chrono::steady_clock::now();
        if (current_ >= 0) {
            RenderPassCost& p = passes_[static_cast<size_t>(current_)];
            p.ms += std::chrono::duration<double, std::milli>(now - start_).count();
            if (timing) p.cpuMs += cpu - cpu_;
            p.triangles += d_.triangles - triangles_;
            p.drawCalls += d_.drawCalls - drawCalls_;
        }
        cpu_ = cpu;
        start_ = now;
        triangles_ = d_.triangles;
        drawCalls_ = d_.drawCalls;
    }

    Device& d_;
    std::vector<RenderPassCost> passes_;
    int current_ = -1;
    std::string prefix_;
    std::chrono::steady_clock::time_point start_;
    double cpu_ = 0;
    int64_t triangles_ = 0;
    int drawCalls_ = 0;
};

}  // namespace th::gl
