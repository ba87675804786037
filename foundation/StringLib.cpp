#include "foundation/StringLib.h"

#include <climits>
#include <cstddef>
#include <cstdio>

#include "foundation/Assert.h"
#include "platform/sys/Files.h"

StringLib::StringLib(const std::string& path) {
    std::FILE* fp = std::fopen(plat::ResolvePath(path).c_str(), "rb");
    ASSERT_MSG(fp != NULL, path.c_str());
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, fp)) > 0;)
        text.append(chunk, n);
    std::fclose(fp);
    // Only text that ends in a newline is a line; a text-mode read drops the
    // carriage return of a CR LF pair.
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos && strings.size() < INT_MAX;
         end = text.find('\n', start)) {
        size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            --length;
        strings.emplace_back(text, start, length);
        start = end + 1;
    }
    nLines = int(strings.size());
}

const char* StringLib::GetString(int i) const {
    ASSERT(i>=0);
    ASSERT(i<nLines);
    return strings[i].c_str();
}
