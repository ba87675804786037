/*
 * Maps file extensions to resource types and writes resource headers and records as keyword and
 * value lines. The lookups read constant tables, and the writers append to the caller's string; a
 * record is its type and count followed by its headers. MapReader in ResourceMap.cpp reads this
 * text back by exact keyword and order, so the two must change together.
 */
#include "foundation/ResourceTypes.h"

#include <cctype>
#include <string>

// The position in this list is the type number, so entries must follow the order of ResourceType.
const char* const ResourceTypeNames[RESOURCE_TYPE_COUNT] = {
    "UNKNOWN", "Texture", "Bitmap",    "Audio",     "SSM",     "Collision", "DM File",  "DEF File",
    "Bin Skin", "Asc Skin", "Skin List", "Cockpit", "Model", "AVI",       "Font Desc",
};

namespace {

struct ExtensionType {
    const char* extension;
    int type;
};

// Extensions must be in lower case, since the lookup lowers only its argument. Note that ".bmp"
// gives TEXTURE_RES, and that no entry gives BITMAP_RES.
constexpr ExtensionType kExtensions[] = {
    {".wav", AUDIO_RES},    {".mra", AUDIO_RES},    {".mp3", AUDIO_RES},     {".ssm", SSM_RES},
    {".avi", AVI_RES},      {".mod", MODEL_RES},    {".bmp", TEXTURE_RES},   {".def", DEF_FILE_RES},
    {".col", COLLISION_RES}, {".dm", DM_FILE_RES},  {".fd", FONT_DESC_RES},  {".skl", SKIN_LIST_RES},
    {".skb", BIN_SKIN_RES}, {".skn", ASC_SKIN_RES}, {".coc", COCKPIT_RES},
};

void AppendPair(std::string& out, const char* keyword, const std::string& value) {
    out += keyword;
    out += ' ';
    out += value;
    out += '\n';
}

} // namespace

int GetResourceTypeFromExtension(std::string_view extension) {
    std::string lower(extension);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const ExtensionType& e : kExtensions)
        if (lower == e.extension)
            return e.type;
    return UNKNOWN_RES;
}

int GetResourceTypeFromFileName(std::string_view fileName) {
    const size_t n = fileName.size();
    // Keeps the unsigned n - 4 from wrapping. Only a dot in the fourth or third place from the end
    // counts: "a.wav" yields ".wav" and "x.dm" yields ".dm", while a longer extension is unknown.
    if (n < 4)
        return UNKNOWN_RES;
    if (fileName[n - 4] == '.')
        return GetResourceTypeFromExtension(fileName.substr(n - 4));
    if (fileName[n - 3] == '.')
        return GetResourceTypeFromExtension(fileName.substr(n - 3));
    return UNKNOWN_RES;
}

bool IsTextureType(int type) { return type == TEXTURE_RES; }

const char* GetResourceTypeName(int) { return "Unknown"; }

void WriteResourceHeader(std::string& out, const ResourceHeader& h) {
    AppendPair(out, "offset=", std::to_string(h.offset));
    AppendPair(out, "size=", std::to_string(h.size));
    AppendPair(out, "resource_file_index=", std::to_string(h.resource_file_index));
    AppendPair(out, "patch_file_name=", h.patch_file_name);
    AppendPair(out, "patch_file_offset=", std::to_string(h.patch_file_offset));
    AppendPair(out, "patch=", h.patch ? "1" : "0");
    AppendPair(out, "valid=", h.valid ? "1" : "0");
    AppendPair(out, "data=", std::to_string(h.data));
    // Written as signed, so 0xFFFFFFFF becomes "-1"; MapReader::Bits turns it back into the same
    // bits.
    AppendPair(out, "flags=", std::to_string(int32_t(h.flags)));
}

void WriteResourceRecord(std::string& out, const ResourceRecord& record) {
    AppendPair(out, "type=", std::to_string(record.type));
    AppendPair(out, "count=", std::to_string(record.Count()));
    for (const ResourceHeader& h : record.headers)
        WriteResourceHeader(out, h);
}
