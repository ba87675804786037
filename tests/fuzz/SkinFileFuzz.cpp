// The skin readers (".skb" records, ".skl" lists): any bytes either read as a
// record whose every frame names a texture, or are refused with nothing kept.
// The store's texture lookup is a stand-in here; the loader is never reached
// by these paths (its operations trap).
// fuzz-sources: render/model/M3DSkin.cpp foundation/FpStream.cpp foundation/AsyncRead.cpp platform/sys/Clock.cpp
// The stand-in store is raw storage, not a constructed object, so the
// sanitizer's check of the object's dynamic type is off for this target.
// fuzz-flags: -fno-sanitize=vptr
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/FpStream.h"
#include "foundation/Trace.h"
#include "render/model/M3DDM.h"
#include "render/model/M3DModel.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DSkin.h"
#include "render/model/M3DTexture.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void Trace(unsigned, const char*, ...) {}

AsyncIO* AsyncIO::instance = nullptr;
AsyncIO::~AsyncIO() { __builtin_trap(); }
int AsyncIO::FindIndex(int, const char*) const { __builtin_trap(); }
unsigned AsyncIO::GetSize(int, int) const { __builtin_trap(); }
void AsyncIO::QueueRead(AsyncRead*) { __builtin_trap(); }
void AsyncIO::ExpediteRead(AsyncRead*) { __builtin_trap(); }
bool AsyncIO::CancelRead(AsyncRead*) { __builtin_trap(); }
bool plat::Event::Wait(unsigned) { __builtin_trap(); }

namespace {
alignas(M3DModelResource) unsigned char fakeStore[sizeof(M3DModelResource)];
}
M3DModelResource::~M3DModelResource() { __builtin_trap(); }
M3DDM::~M3DDM() { __builtin_trap(); }
M3DModelResource* ModelResource() { return reinterpret_cast<M3DModelResource*>(fakeStore); }
// Names starting with 'x' are unknown; the fallback is known.
int M3DModelResource::FindTexture(const char* name) const { return name[0] == 'x' ? -1 : int(std::strlen(name)); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-skin-" + std::to_string(getpid()) + ".bin";
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    {
        M3DSkinRecord record;
        ifpstream is(path.c_str());
        if (record.Read(is, unsigned(size))) {
            for (uint32_t i = 0; i < record.GetDefinitionCount(); ++i) {
                M3DSkinDefinition* d = record.GetDefinition(i);
                for (uint32_t f = 0; f < d->GetFrameCount(); ++f)
                    if (d->GetFrameTexture(f) < 0) __builtin_trap();
            }
        } else if (record.GetDefinitionCount() != 0) {
            __builtin_trap();
        }
    }
    {
        std::vector<std::string> names;
        ifpstream is(path.c_str());
        if (!M3DSkinListRead::ParseList(is, unsigned(size), names) && !names.empty()) __builtin_trap();
        for (const std::string& n : names)
            if (n.size() > M3DSkinListRead::MAX_NAME) __builtin_trap();
    }
    return 0;
}
