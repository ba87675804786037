/*
 * Parses the text of fire and explosion files into entries, working out how long their layers last
 * in cycles. LineReader hands out the meaningful lines, and the Read helpers each demand one
 * heading, so a file must give its headings in exactly the order in which they are read here. Any
 * helper may throw a Refusal, which ReadFireFile and ReadExplosionFile catch and turn into an
 * error result. The entry passed in must be fresh, and after a refusal it may be partly filled, so
 * callers have to look at the result before using it.
 */
#include "objects/FireDescriptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Times beyond this many seconds are no effect of a game but a broken file;
// the bound keeps every sum of cycles inside 32 bits.
constexpr double MAX_SECONDS = 1.0e6;
// The renderer makes every particle of a layer when the fire appears: a count
// beyond this is a broken file, not an effect.
constexpr int MAX_PARTICLES = 1000;

// Only space and tab count; carriage returns are dealt with in LineReader.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Folds only A to Z, so the outcome does not depend on the locale; other characters must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The words are views into the line, and through it into the file's text, so they are good only
// while that text lives. Runs of blanks separate like a single one, and trailing blanks yield no
// empty word.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Thrown inside a reader when the file is refused; carries the message
// without its file name.
struct Refusal {
    std::string what;
};

[[noreturn]] void Refuse(int line, const std::string& what) {
    throw Refusal{line > 0 ? "line " + std::to_string(line) + ": " + what : what};
}

// The file's lines as the game reads them: empty lines and lines that start
// with a blank or "!" (comments) are skipped.
class LineReader {
public:
    // Keeps a view and no copy, so the text must outlive the reader.
    explicit LineReader(std::string_view text) : text(text) {}

    // The next line, false at the end of the file.
    bool Next(std::string_view& line) {
        while (pos < text.size()) {
            // A last line without a newline still counts: its end becomes the text's size, and the
            // position then moves one past that, which ends the loop.
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view candidate = text.substr(pos, end - pos);
            pos = end + 1;
            // Counts skipped lines too, so that messages give the line number an editor shows.
            ++number;
            // Files with CRLF line ends leave a carriage return here. Without removing it, an
            // empty line would not look empty and the last word of a line would carry the extra
            // character.
            if (!candidate.empty() && candidate.back() == '\r')
                candidate.remove_suffix(1);
            if (candidate.empty() || IsBlank(candidate[0]) || candidate[0] == '!' || candidate[0] == '\r')
                continue;
            line = candidate;
            return true;
        }
        return false;
    }
    // A line that must be there.
    std::string_view Require(const char* heading) {
        // The heading serves only the error message; checking it against the line is left to the
        // caller.
        std::string_view line;
        if (!Next(line))
            Refuse(number, std::string("the file ends where \"") + heading + "\" was expected");
        return line;
    }
    // The number of the line last read, 0 before the first. It moves on with every read, so a
    // check must ask for it before reading further.
    int Number() const { return number; }

private:
    std::string_view text;
    size_t pos = 0;
    int number = 0;
};

int32_t ParseInt(std::string_view word, int line, const char* heading) {
    std::string copy(word);
    const char* start = copy.c_str();
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*start == '+')
        ++start;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(start, copy.c_str() + copy.size(), value);
    // The 64-bit value lets numbers just outside 32 bits, such as 3000000000, be caught by range
    // instead of being cut. Parsing stops at the first character that does not fit and the rest is
    // ignored: "12abc" reads as 12 and "2.5" as 2.
    if (end == start || ec != std::errc() || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        Refuse(line, std::string("\"") + heading + "\" needs a whole number, not \"" + copy + "\"");
    return int32_t(value);
}

// Reals are read in single precision and kept as doubles.
double ParseReal(std::string_view word, int line, const char* heading) {
    std::string copy(word);
    const char* start = copy.c_str();
    if (*start == '+')
        ++start;
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(start, copy.c_str() + copy.size(), value);
    // from_chars also reads "inf" and "nan", which the finite test refuses. As with whole numbers,
    // trailing characters are ignored, so "1.5s" gives 1.5.
    if (end == start || ec != std::errc() || !std::isfinite(value))
        Refuse(line, std::string("\"") + heading + "\" needs a number, not \"" + copy + "\"");
    return double(value);
}

// The line's words after its heading, which must be `heading` (ignoring
// case) with at least `values` values.
std::vector<std::string_view> Expect(LineReader& reader, const char* heading, size_t values) {
    const std::string_view line = reader.Require(heading);
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty() || !EqualsNoCase(words[0], heading))
        Refuse(reader.Number(), std::string("expected \"") + heading + "\", found \"" +
                                    std::string(words.empty() ? line : words[0]) + "\"");
    // The heading is itself one of the words, hence the extra one. Words beyond the needed values
    // are ignored, so a remark may follow them on the line.
    if (words.size() < values + 1)
        Refuse(reader.Number(), std::string("\"") + heading + "\" needs " + std::to_string(values) +
                                    (values == 1 ? " value" : " values"));
    words.erase(words.begin());
    return words;
}

int32_t ReadInt(LineReader& reader, const char* heading) {
    // The word taken from the temporary list views the file's text, so it stays good after the
    // list is gone.
    return ParseInt(Expect(reader, heading, 1)[0], reader.Number(), heading);
}
// Any number other than 0 sets the flag, negative ones included.
bool ReadFlag(LineReader& reader, const char* heading) { return ReadInt(reader, heading) != 0; }
double ReadReal(LineReader& reader, const char* heading) {
    return ParseReal(Expect(reader, heading, 1)[0], reader.Number(), heading);
}
std::string ReadWord(LineReader& reader, const char* heading) {
    const std::string_view word = Expect(reader, heading, 1)[0];
    // Checks the length before the word is copied out; a word of exactly the limit passes. Names
    // cannot contain blanks, since only the first word is taken.
    if (word.size() > FireDescription::MAX_WORD)
        Refuse(reader.Number(), std::string("\"") + heading + "\" names a word longer than " +
                                    std::to_string(FireDescription::MAX_WORD) + " characters");
    return std::string(word);
}
void ReadTriple(LineReader& reader, const char* heading, double& a, double& b, double& c) {
    const std::vector<std::string_view> words = Expect(reader, heading, 3);
    a = ParseReal(words[0], reader.Number(), heading);
    b = ParseReal(words[1], reader.Number(), heading);
    c = ParseReal(words[2], reader.Number(), heading);
}
// A base value and the random range added to it, whose low limit may not
// lie above its high one.
void ReadRange(LineReader& reader, const char* heading, double& base, double& low, double& high) {
    ReadTriple(reader, heading, base, low, high);
    // Equal limits are allowed and leave no randomness. "size: 5 -1 2" stands for sizes from 4 to
    // 7.
    if (low > high)
        Refuse(reader.Number(), std::string("\"") + heading + "\" has a low limit above its high limit");
}

// A time in seconds, within what the game can count.
double ReadSeconds(LineReader& reader, const char* heading) {
    const double seconds = ReadReal(reader, heading);
    // The bound holds in both directions, so negative times within it are accepted.
    if (std::fabs(seconds) > MAX_SECONDS)
        Refuse(reader.Number(), std::string("\"") + heading + "\" is longer than " +
                                    std::to_string(int(MAX_SECONDS)) + " seconds");
    return seconds;
}
// Truncates towards zero: 0.06 seconds is 0.96 of a cycle and becomes 0. A million seconds is 16
// million cycles, so the cast fits, and so does the sum of an explosion layer's three times.
int32_t ToCycles(double seconds) { return int32_t(FIRE_CYCLES_PER_SECOND * seconds); }

// Adds the exact types of every model code the list names; answers whether
// it names "default".
template <size_t N>
bool ReadAppliesTo(LineReader& reader, const std::vector<FireModelCode>& codes, int32_t (&appliesTo)[N],
                   int32_t& count) {
    const std::string_view line = reader.Require("appliesTo:");
    // The heading is the one spelt exactly as it stands, at the start.
    if (line.substr(0, 10) != "appliesTo:")
        Refuse(reader.Number(), "expected \"appliesTo:\" at the start of the line");
    // The heading takes characters 0 to 9 and its separator character 10, so the list starts at
    // 11. A line with nothing after the heading gives an empty list, which is no error.
    std::string_view list = line.size() > 11 ? line.substr(11) : std::string_view();
    if (list.size() > MAX_APPLIES_TO_TEXT)
        list = list.substr(0, MAX_APPLIES_TO_TEXT);
    bool isDefault = false;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (IsBlank(list[i]) || list[i] == ','))
            ++i;
        const size_t start = i;
        while (i < list.size() && !IsBlank(list[i]) && list[i] != ',')
            ++i;
        const std::string_view token = list.substr(start, i - start);
        // Happens when the list ends in blanks or commas; the position is then at the end and the
        // loop stops.
        if (token.empty())
            continue;
        // "default" is only reported and adds no type, so an entry that names nothing else never
        // passes AppliesTo and is reached only as the fallback.
        if (EqualsNoCase(token, "default")) {
            isDefault = true;
            continue;
        }
        // Does not stop at the first match, because several exact types may share a model code.
        // Unknown codes and types beyond the limit are dropped without an error. The limit is the
        // fire entry's for explosions as well, so their array must be no smaller.
        for (const FireModelCode& code : codes)
            if (EqualsNoCase(token, code.code) && count < FireEntry::MAX_APPLIES_TO)
                appliesTo[count++] = code.exactType;
    }
    return isDefault;
}

// A layer begins with a line whose first character is "#"; false at the end
// of the file.
bool OpenLayer(LineReader& reader) {
    std::string_view line;
    if (!reader.Next(line))
        return false;
    // Next never yields an empty line, so the first character exists. The rest of the marker line
    // is ignored.
    if (line[0] != '#')
        Refuse(reader.Number(), "a layer must begin with a line that starts with \"#\"");
    return true;
}

std::unique_ptr<FireDescription> ReadFireDescription(LineReader& reader) {
    auto d = std::make_unique<FireDescription>();
    const std::string type = ReadWord(reader, "type:");
    // Any word other than "sparks" or "debris" makes a plain fire rather than an error.
    d->type = EqualsNoCase(type, "sparks") ? FIRE_TYPE_SPARKS : EqualsNoCase(type, "debris") ? FIRE_TYPE_DEBRIS
                                                                                             : FIRE_TYPE_FIRE;
    d->model = ReadWord(reader, "model:");
    d->skin = ReadWord(reader, "skin:");
    d->sprite = ReadFlag(reader, "sprite:");
    d->spriteModel = ReadWord(reader, "sprite_model:");
    d->spriteSkin = ReadWord(reader, "sprite_skin:");
    d->switchPoint = ReadReal(reader, "switch_point:");
    d->particles = ReadInt(reader, "particles:");
    if (d->particles < 0 || d->particles > MAX_PARTICLES)
        Refuse(reader.Number(), "\"particles:\" must lie between 0 and " +
                                    std::to_string(MAX_PARTICLES));
    ReadRange(reader, "size:", d->baseSize, d->sizeRndLowLimit, d->sizeRndHighLimit);
    ReadRange(reader, "growth:", d->baseGrowthRate, d->growthRndLowLimit, d->growthRndHighLimit);
    d->allowFade = ReadFlag(reader, "allowFade:");
    ReadRange(reader, "fade:", d->baseFadeRate, d->fadeRndLowLimit, d->fadeRndHighLimit);
    ReadRange(reader, "xSpeed:", d->baseXSpeed, d->xSpeedRndLowLimit, d->xSpeedRndHighLimit);
    ReadRange(reader, "ySpeed:", d->baseYSpeed, d->ySpeedRndLowLimit, d->ySpeedRndHighLimit);
    ReadRange(reader, "zSpeed:", d->baseZSpeed, d->zSpeedRndLowLimit, d->zSpeedRndHighLimit);
    d->speedAbsoluteScale = ReadFlag(reader, "speed_absolute_scale:");
    ReadRange(reader, "xAccel:", d->baseXAccel, d->xAccelRndLowLimit, d->xAccelRndHighLimit);
    ReadRange(reader, "yAccel:", d->baseYAccel, d->yAccelRndLowLimit, d->yAccelRndHighLimit);
    ReadRange(reader, "zAccel:", d->baseZAccel, d->zAccelRndLowLimit, d->zAccelRndHighLimit);
    d->accelAbsoluteScale = ReadFlag(reader, "accel_absolute_scale:");
    ReadTriple(reader, "angular_velocity:", d->angularVelocity.x, d->angularVelocity.y, d->angularVelocity.z);
    ReadRange(reader, "lifetime:", d->baseLifetimeRate, d->lifetimeRndLowLimit, d->lifetimeRndHighLimit);
    d->indexed = ReadFlag(reader, "indexed:");
    d->attack = ReadSeconds(reader, "attack:");
    d->sustain = ReadSeconds(reader, "sustain:");
    d->delay = ReadSeconds(reader, "delay:");
    // The lifetime was read without a time bound of its own, and an indexed layer multiplies it by
    // the particle count, so the sum has to be checked. 1000 indexed particles with a high limit
    // of 2000 seconds would come to two million and be refused. The negated comparison would
    // refuse a NaN as well.
    const double seconds = d->DurationSeconds();
    if (!(std::fabs(seconds) <= MAX_SECONDS))
        Refuse(reader.Number(), "the layer lasts longer than " + std::to_string(int(MAX_SECONDS)) + " seconds");
    return d;
}

FireFileResult Refused(const std::string& name, const Refusal& refusal) {
    FireFileResult result;
    result.error = name + " " + refusal.what;
    return result;
}

} // namespace

// The longest the layer can take, so only the high random limit counts. An indexed layer counts
// that limit once per particle: with lifetime 2, high limit 0.5, 10 particles, attack 1, sustain 3
// and no delay it lasts 11 seconds, or 6.5 when not indexed.
double FireDescription::DurationSeconds() const {
    return baseLifetimeRate + (indexed ? particles * lifetimeRndHighLimit : lifetimeRndHighLimit) + attack +
           sustain + delay;
}

// The cast relies on the bound that ReadFireDescription puts on the seconds; a description filled
// in any other way must keep within it too.
int32_t FireDescription::DurationCycles() const { return ToCycles(DurationSeconds()); }

// Layers are filled from index 0 without gaps, so the first empty slot ends the count.
int FireEntry::LayerCount() const {
    int n = 0;
    while (n < MAX_LAYERS && layers[n])
        ++n;
    return n;
}

// Looks only at the filled part of the array; a type listed twice does no harm.
bool FireEntry::AppliesTo(int exactType) const {
    for (int i = 0; i < appliesToCount; ++i)
        if (appliesTo[i] == exactType)
            return true;
    return false;
}

// Relies on the same gapless filling as the fire entry's count.
int ExplosionEntry::LayerCount() const {
    int n = 0;
    while (n < MAX_LAYERS && layers[n])
        ++n;
    return n;
}

bool ExplosionEntry::AppliesTo(int exactType) const {
    for (int i = 0; i < appliesToCount; ++i)
        if (appliesTo[i] == exactType)
            return true;
    return false;
}

FireFileResult ReadFireFile(const std::string& name, std::string_view text, const std::vector<FireModelCode>& codes,
                            FireEntry& entry) {
    FireFileResult result;
    try {
        if (name.size() > FireEntry::MAX_NAME)
            Refuse(0, "has a name longer than " + std::to_string(FireEntry::MAX_NAME) + " characters");
        LineReader reader(text);
        entry.name = name;
        result.isDefault = ReadAppliesTo(reader, codes, entry.appliesTo, entry.appliesToCount);
        entry.organicHull = ReadFlag(reader, "organicHull:");
        entry.nonOrganicHull = ReadFlag(reader, "nonOrganicHull:");
        entry.damageAmount = ReadInt(reader, "damageAmount:");
        if (entry.damageAmount < 0 || entry.damageAmount > 100)
            Refuse(reader.Number(), "\"damageAmount:\" must lie in 0 to 100");
        int i = 0;
        // The count is tested first, so once the layers are full no further line is read and the
        // rest of the file is ignored.
        for (; i < FireEntry::MAX_LAYERS && OpenLayer(reader); ++i) {
            // The layer reaches the entry only once it has been read completely; a refusal midway
            // discards it.
            entry.layers[i] = ReadFireDescription(reader);
            entry.maxDuration = std::max(entry.maxDuration, entry.layers[i]->DurationCycles());
        }
        // The index outlives the loop for this test: a file that ends after its header would
        // otherwise pass as a fire with nothing to show.
        if (i == 0)
            Refuse(reader.Number(), "a fire needs at least one layer");
    } catch (const Refusal& refusal) {
        return Refused(name, refusal);
    }
    result.ok = true;
    return result;
}

FireFileResult ReadExplosionFile(const std::string& name, std::string_view text,
                                 const std::vector<FireModelCode>& codes,
                                 const std::function<int32_t(const std::string&)>& findFire, ExplosionEntry& entry) {
    FireFileResult result;
    try {
        LineReader reader(text);
        result.isDefault = ReadAppliesTo(reader, codes, entry.appliesTo, entry.appliesToCount);
        entry.timeToRemoveShip = ToCycles(ReadSeconds(reader, "timeToRemoveShip:"));
        for (int i = 0; i < ExplosionEntry::MAX_LAYERS && OpenLayer(reader); ++i) {
            auto layer = std::make_unique<ExplosionLayer>();
            layer->attack = ToCycles(ReadSeconds(reader, "attack:"));
            // Kept because the next two reads move the reader on, and a refusal of the attack has
            // to name its own line.
            const int attackLine = reader.Number();
            layer->delay = ToCycles(ReadSeconds(reader, "delay:"));
            layer->sustain = ToCycles(ReadSeconds(reader, "sustain:"));
            // An explosion adds its fires while the attack lasts and keeps
            // them through the sustain: neither may be shorter than a cycle.
            if (layer->attack < 1)
                Refuse(attackLine, "\"attack:\" must last at least one cycle (1/16 second)");
            if (layer->sustain < 1)
                Refuse(reader.Number(), "\"sustain:\" must last at least one cycle (1/16 second)");
            layer->total = layer->attack + layer->delay + layer->sustain;
            layer->numberOfFires = ReadInt(reader, "numberOfFires:");
            const std::string fireFile = std::string(Expect(reader, "fireFile:", 1)[0]);
            // A name that the lookup does not find is no refusal: the database's lookup answers 0,
            // and the layer is kept with no fire.
            layer->fireOffset = findFire(fireFile);
            // Has to come before the move below, which empties the local pointer.
            entry.maxLayerCycles = std::max(entry.maxLayerCycles, layer->total);
            entry.layers[i] = std::move(layer);
        }
    } catch (const Refusal& refusal) {
        return Refused(name, refusal);
    }
    // Reached without any layer too: unlike a fire, an explosion may consist of its header alone.
    result.ok = true;
    return result;
}
