#include "render/model/ChunkNames.h"

#include "foundation/AssertAs.h"

uint32_t FindSecondUnderscore(const char* s) {
    int seen = 0;
    for (uint32_t i = 0; s[i] != '\0'; ++i)
        if (s[i] == '_' && ++seen == 2) return i;
    return 65535;
}

bool NextChunkCode(const char* list, uint32_t& index, char (&code)[3]) {
    if (list[index] == '\0') return false;
    ASSERT_AS(list[index] == '_', "list[index] == '_'");
    // A code cut short by the end of the list is no code: nothing is read past the end.
    for (uint32_t k = 1; k <= 3; ++k)
        if (list[index + k] == '\0') return false;
    code[0] = list[index + 1];
    code[1] = list[index + 2];
    code[2] = list[index + 3];
    index += 4;
    return true;
}

void ChunkNameList::Print(std::ostream& os) const {
    os << "TotalChunks: " << names.size() << std::endl;
    for (const std::string& name : names) os << name << std::endl;
}
