// A stand-in for the online service's validation library: it fills the
// connection block and answers what the test asked for (FAKE_VESK_RESULT).
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int VeskValidate(const char* server, void* block, uint32_t* value1,
                                                                    uint32_t* value2, const char*, const char*, void*) {
    std::memset(block, 0x5A, 16);
    *value1 = 1;
    *value2 = uint32_t(std::strlen(server));
    const char* result = std::getenv("FAKE_VESK_RESULT");
    return result ? std::atoi(result) : 0;
}
