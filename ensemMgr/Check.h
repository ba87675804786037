#pragma once
// The session library's own checks. A failed check is reported with its
// condition text, file and line (to the library's trace output, or to a hook
// that tests install) and then the operation goes on, as after "ignore" in
// the original's debug report. Where going on would touch what is not
// there, the operation returns a failure value instead (ENSEM_CHECK_OR).
namespace ensem {

using CheckHook = void (*)(const char* condition, const char* file, int line);
CheckHook SetCheckHook(CheckHook hook);
void ReportCheck(const char* condition, const char* file, int line);

} // namespace ensem

#define ENSEM_CHECK(cond)                                       \
    do {                                                        \
        if (!(cond))                                            \
            ::ensem::ReportCheck(#cond, __FILE__, __LINE__);    \
    } while (0)

#define ENSEM_CHECK_OR(cond, result)                            \
    do {                                                        \
        if (!(cond)) {                                          \
            ::ensem::ReportCheck(#cond, __FILE__, __LINE__);    \
            return result;                                      \
        }                                                       \
    } while (0)

// A failure named by its text rather than a condition.
#define ENSEM_FAIL(text) ::ensem::ReportCheck(text, __FILE__, __LINE__)
