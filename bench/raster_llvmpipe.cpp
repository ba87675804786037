// The software 3D device side by side with Mesa's llvmpipe (through OSMesa)
// on the reference scene, at 640x480 and 1024x768, on one thread and on
// every core, so that the ratio comes out of one run on one machine load.
//
// llvmpipe takes its thread count once per process (LP_NUM_THREADS), so each
// llvmpipe case draws in a child process of its own, one frame per request,
// and reports the time the frame took; the child's first frame is also
// compared with the device's, to show that both draw the same picture.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "bench/RasterScene.h"

namespace {

using Clock = std::chrono::steady_clock;

int AllCores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// The scene drawn through OSMesa into a 5-6-5 buffer with a 16-bit depth
// buffer: the same vertices, matrices, light, material and texture.
class MesaScene {
public:
    MesaScene(int w, int h) : w_(w), h_(h), pixels_(size_t(w) * h) {
        context_ = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (!context_ || !OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_SHORT_5_6_5, w, h)) std::abort();
        OSMesaPixelStore(OSMESA_Y_UP, 0); // row 0 at the top, as the device's

        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        // The device's projection: the horizontal field of view fixed, depth
        // 0..1 from near to far. GL looks down -z, so z turns round first.
        const float right = bench::kNear * std::tan(bench::kFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float top = right * float(h) / float(w);
        glLoadIdentity();
        glFrustum(-right, right, -top, top, bench::kNear, bench::kFar);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(1, 1, -1);
        glGetFloatv(GL_MODELVIEW_MATRIX, flip_);

        // The light shines along kLightDirection; GL wants the way to it.
        const float toLight[4] = {-bench::kLightDirection[0], -bench::kLightDirection[1], -bench::kLightDirection[2], 0};
        const float color[4] = {bench::kLightColor[0], bench::kLightColor[1], bench::kLightColor[2], 1};
        const float none[4] = {0, 0, 0, 1};
        const float ambient[4] = {bench::kAmbient, bench::kAmbient, bench::kAmbient, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, toLight);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, color);
        glLightfv(GL_LIGHT0, GL_SPECULAR, color);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        const float white[4] = {1, 1, 1, 1};
        const float diffuse[4] = {1, 1, 1, bench::kDiffuseAlpha};
        const float specular[4] = {bench::kSpecular, bench::kSpecular, bench::kSpecular, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, bench::kPower);

        std::vector<uint16_t> texels;
        for (int y = 0; y < bench::kTextureSize; ++y)
            for (int x = 0; x < bench::kTextureSize; ++x) texels.push_back(bench::Texel(x, y));
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, bench::kTextureSize, bench::kTextureSize, 0, GL_RGB,
                     GL_UNSIGNED_SHORT_5_6_5, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The device drops triangles counter-clockwise on its screen; with
        // row 0 at the top, OSMesa's winding is the device's.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);

        vertices_ = bench::PanelVertices();
        indices_ = bench::PanelIndices();
        worlds_ = bench::PanelWorlds();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(plat::NormalVertex)), vertices_.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = sizeof(plat::NormalVertex);
        glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(plat::NormalVertex, x)));
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(plat::NormalVertex, nx)));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(plat::NormalVertex, tu)));
        glGenBuffers(1, &indexBuffer_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * 2), indices_.data(), GL_STATIC_DRAW);
    }

    ~MesaScene() { OSMesaDestroyContext(context_); }

    void Frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        for (int i = 0; i < bench::kPanels; ++i) {
            if (i == bench::kOpaquePanels) {
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);
            }
            // Row vectors times the matrix, as the device's, are GL's
            // column-major matrices read as they are.
            glLoadMatrixf(flip_);
            glMultMatrixf(&worlds_[size_t(i)].m[0][0]);
            glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }

    const std::vector<uint16_t>& Pixels() const { return pixels_; }

private:
    using GenBuffers = void (*)(GLsizei, GLuint*);
    using BindBuffer = void (*)(GLenum, GLuint);
    using BufferData = void (*)(GLenum, GLsizeiptr, const void*, GLenum);
    // Buffer objects are GL 1.5: looked up, as OSMesa exports only 1.1.
    static void glGenBuffers(GLsizei n, GLuint* out) {
        reinterpret_cast<GenBuffers>(OSMesaGetProcAddress("glGenBuffers"))(n, out);
    }
    static void glBindBuffer(GLenum target, GLuint buffer) {
        reinterpret_cast<BindBuffer>(OSMesaGetProcAddress("glBindBuffer"))(target, buffer);
    }
    static void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        reinterpret_cast<BufferData>(OSMesaGetProcAddress("glBufferData"))(target, size, data, usage);
    }

    int w_, h_;
    std::vector<uint16_t> pixels_;
    OSMesaContext context_ = nullptr;
    float flip_[16];
    GLuint texture_ = 0, buffer_ = 0, indexBuffer_ = 0;
    std::vector<plat::NormalVertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<plat::Matrix4> worlds_;
};

// A child process drawing the scene through llvmpipe on `threads` threads.
class MesaChild {
public:
    MesaChild(int w, int h, int threads) : size_(size_t(w) * h) {
        int ask[2], answer[2];
        if (pipe(ask) != 0 || pipe(answer) != 0) std::abort();
        pid_ = fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            close(ask[1]);
            close(answer[0]);
            // 0 rasterising threads draws on the calling thread alone.
            setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
            setenv("GALLIUM_DRIVER", "llvmpipe", 1);
            MesaScene scene(w, h);
            char command;
            while (read(ask[0], &command, 1) == 1) {
                if (command == 'f') {
                    const auto start = Clock::now();
                    scene.Frame();
                    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                    if (!Write(answer[1], &seconds, sizeof seconds)) break;
                } else if (command == 'p') {
                    if (!Write(answer[1], scene.Pixels().data(), size_ * 2)) break;
                } else {
                    break;
                }
            }
            _exit(0);
        }
        close(ask[0]);
        close(answer[1]);
        ask_ = ask[1];
        answer_ = answer[0];
    }

    ~MesaChild() {
        close(ask_);
        close(answer_);
        waitpid(pid_, nullptr, 0);
    }

    double Frame() {
        double seconds = 0;
        if (write(ask_, "f", 1) != 1 || !Read(&seconds, sizeof seconds)) std::abort();
        return seconds;
    }

    std::vector<uint16_t> Pixels() {
        std::vector<uint16_t> out(size_);
        if (write(ask_, "p", 1) != 1 || !Read(out.data(), size_ * 2)) std::abort();
        return out;
    }

private:
    static bool Write(int fd, const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n) {
            const ssize_t done = write(fd, p, n);
            if (done <= 0) return false;
            p += done, n -= size_t(done);
        }
        return true;
    }
    bool Read(void* data, size_t n) {
        char* p = static_cast<char*>(data);
        while (n) {
            const ssize_t done = read(answer_, p, n);
            if (done <= 0) return false;
            p += done, n -= size_t(done);
        }
        return true;
    }

    size_t size_;
    pid_t pid_ = -1;
    int ask_ = -1, answer_ = -1;
};

// How far apart two 5-6-5 pictures are: the mean difference of a channel,
// in 8-bit steps.
double Apart(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        auto channel = [](uint16_t p, int shift, int bits) { return double((p >> shift) & ((1 << bits) - 1)) * 255 / ((1 << bits) - 1); };
        sum += std::fabs(channel(a[i], 11, 5) - channel(b[i], 11, 5)) + std::fabs(channel(a[i], 5, 6) - channel(b[i], 5, 6)) +
               std::fabs(channel(a[i], 0, 5) - channel(b[i], 0, 5));
    }
    return sum / (3.0 * double(a.size()));
}

// The picture of the device on one thread, the one every case is compared with.
std::vector<uint16_t> Reference(int w, int h) {
    bench::Scene scene(w, h, 1);
    scene.Frame();
    return scene.Pixels();
}

// With RASTER_PICTURES=<folder>, both pictures are kept there as PPM files.
void Keep(const std::vector<uint16_t>& pixels, int w, int h, const char* name) {
    const char* folder = std::getenv("RASTER_PICTURES");
    if (!folder || pixels.size() != size_t(w) * h) return;
    const std::string path = std::string(folder) + "/" + name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", w, h);
        for (uint16_t p : pixels) {
            const unsigned char rgb[3] = {uint8_t((p >> 11) << 3), uint8_t(((p >> 5) & 63) << 2), uint8_t((p & 31) << 3)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
}

void Report(benchmark::State& state, int threads) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

void Device(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1)), threads = state.range(2) ? AllCores() : 1;
    bench::Scene scene(w, h, threads);
    scene.Frame(); // as llvmpipe's first frame, not counted
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.Frame();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    Report(state, threads);
}

void Llvmpipe(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1)), threads = state.range(2) ? AllCores() : 1;
    MesaChild child(w, h, threads);
    child.Frame();
    const std::vector<uint16_t> theirs = child.Pixels(), ours = Reference(w, h);
    Keep(theirs, w, h, "llvmpipe");
    Keep(ours, w, h, "device");
    state.counters["apart"] = Apart(theirs, ours);
    for (auto _ : state) state.SetIterationTime(child.Frame());
    Report(state, threads);
}

// The console report, then for each case the device's frame rate against
// llvmpipe's (medians when the cases are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string& name = run.run_name.function_name;
            const bool device = name == "Device";
            if (!device && name != "Llvmpipe") continue;
            Case& c = cases_[run.run_name.args];
            // A median replaces the single runs it sums up.
            double& ms = device ? c.device : c.llvmpipe;
            if (run.run_type == Run::RT_Aggregate || ms == 0) ms = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %12s %12s %8s\n", "case", "device fps", "llvmpipe fps", "ratio");
        for (const auto& [args, c] : cases_)
            if (c.device > 0 && c.llvmpipe > 0)
                std::printf("%-28s %12.1f %12.1f %7.2fx\n", args.c_str(), 1000 / c.device, 1000 / c.llvmpipe,
                            c.llvmpipe / c.device);
    }

private:
    struct Case {
        double device = 0, llvmpipe = 0; // milliseconds a frame
    };
    std::map<std::string, Case> cases_;
};

} // namespace

// Each size on one thread and on all cores, the device and llvmpipe in turn,
// so that a change in the machine's load falls on both alike.
int main(int argc, char** argv) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1024, 768}})
        for (int all : {0, 1})
            for (auto [name, run] : {std::pair{"Device", &Device}, std::pair{"Llvmpipe", &Llvmpipe}})
                benchmark::RegisterBenchmark(name, run)
                    ->ArgNames({"w", "h", "all_cores"})
                    ->Args({w, h, all})
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
