#pragma once
// A game directory of the test's own (written with the sample-data writers)
// and a loader over it, plus a read request that records what it read.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/AsyncLoader.h"
#include "foundation/AsyncRead.h"
#include "foundation/ThreadLibrary.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/ThreadRegistrations.h"
#include "tools/sampledata/ResourcePack.h"

// Reads the whole resource into `bytes`. `during` runs on the loader thread
// before the read (to hold the loader there); `order` records reads.
class ByteRead : public AsyncRead {
public:
    ByteRead(int type, int index) : AsyncRead(type, index) {}

    bool Read(std::istream& is, unsigned size) override {
        if (during)
            during(*this);
        if (order) {
            std::lock_guard<std::mutex> lock(*orderLock);
            order->push_back(index);
        }
        bytes.resize(size);
        is.read(reinterpret_cast<char*>(bytes.data()), size);
        ++reads;
        return unsigned(is.gcount()) == size;
    }

    std::vector<uint8_t> bytes;
    std::function<void(ByteRead&)> during;
    std::vector<int>* order = nullptr;
    std::mutex* orderLock = nullptr;
    std::atomic<int> reads{0};
};

// Holds the loader thread inside a Read until the test lets it go.
class Gate {
public:
    void Hold(ByteRead& read) {
        read.during = [this](ByteRead&) {
            entered = true;
            while (!open)
                std::this_thread::yield();
        };
    }
    void WaitEntered() const {
        while (!entered)
            std::this_thread::yield();
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() : pack({"data/s0.rsc", "data/s1.rsc"}) {
        // The test's thread requests reads as the application thread.
        ScopedThreadRegistrations::RegisterAppThreadIfNone();
    }
    ~LoaderTest() override { loader.reset(); }

    // Writes the pack and starts a loader on the directory.
    void Start(LoaderSetup setup = LoaderSetup()) {
        pack.Write(dir.Path());
        setup.gameDirectory = dir.Path().string();
        loader = std::make_unique<AsyncIO>(setup);
    }

    std::filesystem::path PatchDir() const { return dir.Path() / "patch"; }

    ScopedThreadRegistrations registrations;
    ScopedTempDirectory dir;
    sampledata::ResourcePack pack;
    std::unique_ptr<AsyncIO> loader;
};
