#include "sim/MeleeScenario.h"

#include <vector>

#include "command/Commanders.h"
#include "command/Formation.h"
#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "objects/CapitalShip.h"
#include "objects/DefensivePlatform.h"
#include "objects/Fighter.h"
#include "objects/Meridane.h"
#include "objects/Ship.h"
#include "objects/TransportShip.h"
#include "world/InitialState.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

uint16_t MakeSuperiorKey(uint16_t key, int rankKey, int faction) {
    ASSERT(key<100);
    ASSERT(rankKey<10);
    ASSERT(faction<64);
    return static_cast<uint16_t>(key + rankKey * 100 + faction * 1000);
}

namespace {

using V = Vector3d<double>;

constexpr int SKY_VANE_EXACT_TYPE = 34; // the players' fighters

// What a record makes, and so which initial-state class writes it.
enum class Kind {
    STORY,
    FACTION,
    BATTLE_GROUP,
    TASK_GROUP,
    CAPTAIN,
    SQUADRON,
    FORMATION,
    STATION,
    CAPITAL_SHIP,
    TRANSPORT,
    FIGHTER,
    PLATFORM,
    WING, // six fighters at the wing's places, one squadron number each
};

// A key as the hierarchy names it: (key, rank, faction) through
// MakeSuperiorKey, or a plain key when it has no rank.
struct Key {
    uint16_t key = 0;
    int rank = -1;
    int faction = 0;

    uint16_t Value() const { return rank < 0 ? key : MakeSuperiorKey(key, rank, faction); }
};

Key Plain(uint16_t key) { return {key}; }
Key Ranked(uint16_t key, int rank, int faction) { return {key, rank, faction}; }

// Turns about the transform's own axes, in order, after the translation.
struct Turn {
    char axis = 0; // 'Y', 'Z', or 0 for none
    double degrees = 0;
};
struct Turns {
    Turn first, second;
};
const Turns NONE{};
Turns Y(double a) { return {{'Y', a}, {}}; }
Turns Y(double a, double b) { return {{'Y', a}, {'Y', b}}; }
Turns Z(double a) { return {{'Z', a}, {}}; }

struct Record {
    Kind kind = Kind::STORY;
    int exactType = INVALID_EXACT_TYPE;
    int region = INVALID_SPACE_REGION;
    int race = INVALID_FACTION;
    V position{0, 0, 0};
    Turns turns = NONE;
    uint32_t squadron = 0; // a wing's first
    Key key;
    Key superior;
    int32_t stateWord = -1;
    uint32_t controlMode = 0;

    Record Keyed(Key k) const {
        Record r = *this;
        r.key = k;
        return r;
    }
    Record Under(Key k) const {
        Record r = *this;
        r.superior = k;
        return r;
    }
    Record Word(int32_t w) const {
        Record r = *this;
        r.stateWord = w;
        return r;
    }
    Record Mode(uint32_t mode) const {
        Record r = *this;
        r.controlMode = mode;
        return r;
    }
};

int CommanderExactType(Kind kind) {
    switch (kind) {
    case Kind::STORY: return STORY_EXACT_TYPE;
    case Kind::FACTION: return FACTION_EXACT_TYPE;
    case Kind::BATTLE_GROUP: return BATTLE_GROUP_EXACT_TYPE;
    case Kind::TASK_GROUP: return TASK_GROUP_EXACT_TYPE;
    case Kind::CAPTAIN: return CAPTAIN_EXACT_TYPE;
    case Kind::SQUADRON: return SQUADRON_EXACT_TYPE;
    case Kind::FORMATION: return FORMATION_EXACT_TYPE;
    default: return INVALID_EXACT_TYPE;
    }
}

Record CommanderRecord(Kind kind, Key key) {
    Record r;
    r.kind = kind;
    r.exactType = CommanderExactType(kind);
    r.key = key;
    return r;
}
Record Placed(Kind kind, int exactType, int region, int race, V position, Turns turns = NONE, uint32_t squadron = 0) {
    Record r;
    r.kind = kind;
    r.exactType = exactType;
    r.region = region;
    r.race = race;
    r.position = position;
    r.turns = turns;
    r.squadron = squadron;
    return r;
}
Record StationRecord(int region, int race, V position, Turns turns = NONE) {
    return Placed(Kind::STATION, MERIDANE_STATION_EXACT_TYPE, region, race, position, turns);
}
Record CapitalShipRecord(int type, int region, int race, V position, Turns turns = NONE, uint32_t squadron = 0) {
    return Placed(Kind::CAPITAL_SHIP, type, region, race, position, turns, squadron);
}
Record TransportRecord(int type, int region, int race, V position, Turns turns = NONE, uint32_t squadron = 0) {
    return Placed(Kind::TRANSPORT, type, region, race, position, turns, squadron);
}
Record FighterRecord(int type, int region, int race, V position, Turns turns = NONE, uint32_t squadron = 0) {
    return Placed(Kind::FIGHTER, type, region, race, position, turns, squadron);
}
Record PlatformRecord(int type, int region, int race, V position, Turns turns) {
    return Placed(Kind::PLATFORM, type, region, race, position, turns);
}
Record WingRecords(int type, int region, int race, uint32_t firstSquadron) {
    return Placed(Kind::WING, type, region, race, {0, 0, 0}, Y(180), firstSquadron);
}
// A wing moved by `shift` from its places and turned its own way.
Record WingRecords(int type, int region, int race, uint32_t firstSquadron, V shift, Turns turns) {
    return Placed(Kind::WING, type, region, race, shift, turns, firstSquadron);
}

// Where the six fighters of a wing stand, all turned Y 180 unless the wing
// says otherwise, moved by the wing's position.
const V WING_PLACES[6] = {{-5900, -1300, 1350}, {-3000, -1500, 1300}, {-4500, -1514, -1200},
                          {-4500, -1500, -137}, {-4000, -1500, 809},  {-5000, -1500, 792}};

// The free part: four free formations, then the regions' stations, ships,
// transports, platforms and wings.
const std::vector<Record>& FreePart() {
    static const std::vector<Record> records = {
        CommanderRecord(Kind::FORMATION, Plain(1)),
        CommanderRecord(Kind::FORMATION, Plain(2)),
        CommanderRecord(Kind::FORMATION, Plain(3)),
        CommanderRecord(Kind::FORMATION, Plain(4)),
        // Region 54, around the central station: the fleets stand between
        // the station and the players' start, so that the first screen
        // shows the battle with the station behind it.
        StationRecord(54, HUMAN_FACTION, {6000, 0, 0}, Z(20)), // its ring opened to the start
        CapitalShipRecord(77, 54, ITHARI_FACTION, {0, 400, -1600}, Y(-130), 110),
        CapitalShipRecord(110, 54, PELLORIN_FACTION, {-1500, -1300, 3800}, Y(-60), 120),
        CapitalShipRecord(28, 54, HUMAN_FACTION, {-4500, -300, 1800}, Y(0), 152),
        CapitalShipRecord(22, 54, HUMAN_FACTION, {-3500, 800, 0}, Y(130), 151),
        CapitalShipRecord(100, 54, QUELVAR_FACTION, {-500, 1500, -300}, Y(-135), 102),
        CapitalShipRecord(83, 54, DROVAN_FACTION, {-1000, -600, 2500}, Y(45), 130),
        // Region 139: the Drovan.
        CapitalShipRecord(83, 139, DROVAN_FACTION, {2500, -1500, -4000}, Y(90, 30), 601),
        TransportRecord(87, 139, DROVAN_FACTION, {4000, 2100, 1000}, Y(90)),
        TransportRecord(87, 139, DROVAN_FACTION, {1000, -150, -5000}),
        TransportRecord(87, 139, DROVAN_FACTION, {-4000, 300, -4000}, Y(90)),
        WingRecords(86, 139, DROVAN_FACTION, 632).Under(Plain(1)),
        // Hyperspace.
        CapitalShipRecord(77, 0, ITHARI_FACTION, {-8000, 100, 2000}, Y(-90), 1),
        CapitalShipRecord(22, 0, HUMAN_FACTION, {-8000, -200, -1800}, Y(90), 1),
        CapitalShipRecord(82, 0, ITHARI_FACTION, {-8200, -200, -700}, Y(90), 1),
        CapitalShipRecord(82, 0, ITHARI_FACTION, {-7700, 50, -100}, Y(90), 1),
        CapitalShipRecord(82, 0, ITHARI_FACTION, {-8400, -450, -100}, Y(90), 1),
        // Region 100: the Ithari.
        CapitalShipRecord(81, 100, ITHARI_FACTION, {6000, 0, 0}, Y(90, 30)),
        CapitalShipRecord(77, 100, ITHARI_FACTION, {6120, 0, -4000}, Y(-90), 201),
        CapitalShipRecord(77, 100, ITHARI_FACTION, {6000, 0, 4000}, Y(90), 202),
        CapitalShipRecord(82, 100, ITHARI_FACTION, {-3000, -500, 0}, Y(180), 210),
        CapitalShipRecord(82, 100, ITHARI_FACTION, {-6000, -500, 0}, Y(180), 211),
        CapitalShipRecord(82, 100, ITHARI_FACTION, {-9000, -500, 0}, Y(180), 212),
        PlatformRecord(80, 100, ITHARI_FACTION, {8000, -2000, 3000}, Y(180)).Mode(2),
        PlatformRecord(80, 100, ITHARI_FACTION, {8000, -2000, -3000}, Y(180)).Mode(2),
        PlatformRecord(80, 100, ITHARI_FACTION, {8000, 4000, -500}, Z(180)).Mode(2),
        WingRecords(78, 100, ITHARI_FACTION, 232).Under(Plain(2)),
        // Region 148: humans and civilians.
        CapitalShipRecord(28, 148, HUMAN_FACTION, {3000, 70, 5000}, Y(-85), 303),
        TransportRecord(70, 148, CIVILIAN_FACTION, {6500, 200, 7500}, Y(180), 310),
        TransportRecord(70, 148, CIVILIAN_FACTION, {-5000, 60, 4200}, Y(100), 311),
        TransportRecord(70, 148, CIVILIAN_FACTION, {1500, -300, -500}, Y(-45), 1),
        CapitalShipRecord(22, 148, HUMAN_FACTION, {-8000, 500, 4000}, Y(170), 1),
        WingRecords(39, 148, HUMAN_FACTION, 332).Under(Plain(3)),
        // Region 120: the Quelvar.
        CapitalShipRecord(102, 120, QUELVAR_FACTION, {2500, -1000, -4000}, Y(-35), 401),
        CapitalShipRecord(100, 120, QUELVAR_FACTION, {1500, 0, 5000}, Y(180), 411),
        CapitalShipRecord(100, 120, QUELVAR_FACTION, {-1500, 0, -5000}, Y(90), 412),
        WingRecords(101, 120, HUMAN_FACTION, 432).Under(Plain(4)),
        CapitalShipRecord(102, 120, QUELVAR_FACTION, {0, 5000, 10000}, Y(-135), 101),
        CapitalShipRecord(100, 120, QUELVAR_FACTION, {-1500, 4200, 8100}, Y(-135), 102),
        CapitalShipRecord(100, 120, QUELVAR_FACTION, {1700, 4000, 10500}, Y(-135), 103),
        CapitalShipRecord(100, 120, QUELVAR_FACTION, {-1000, 5700, 11000}, Y(-135), 104),
        // Region 141: raiders and the Umbrane.
        CommanderRecord(Kind::FORMATION, Plain(3900)).Word(RAIDER_FACTION),
        FighterRecord(79, 141, RAIDER_FACTION, {1000, 350, -3520}, NONE, 39).Under(Plain(3900)).Word(ITHARI_FACTION),
        FighterRecord(79, 141, RAIDER_FACTION, {1002, 204, -4000}, NONE, 39).Under(Plain(3900)).Word(ITHARI_FACTION),
        FighterRecord(79, 141, RAIDER_FACTION, {1100, 54, -4450}, NONE, 39).Under(Plain(3900)).Word(ITHARI_FACTION),
        FighterRecord(79, 141, RAIDER_FACTION, {1004, 200, -4500}, NONE, 39).Under(Plain(3900)).Word(ITHARI_FACTION),
        FighterRecord(79, 141, RAIDER_FACTION, {1100, 350, -4500}, NONE, 39).Under(Plain(3900)).Word(ITHARI_FACTION),
        // The raiders' cruiser keeps clear of the Umbrane wing, whose
        // fighters take the nearest ship of another side: a capital ship
        // would hold them many of its radii off, beyond their guns' reach,
        // where the raiders' fighters meet them gun to gun.
        CapitalShipRecord(97, 141, RAIDER_FACTION, {6000, 100, -9000}),
        WingRecords(94, 141, UMBRANE_FACTION, 132).Word(UMBRANE_FACTION),
        CapitalShipRecord(93, 141, UMBRANE_FACTION, {0, 5000, 10000}, Y(-135), 101).Word(UMBRANE_FACTION),
        CapitalShipRecord(93, 141, UMBRANE_FACTION, {0, -3000, 4000}, Y(90), 130).Word(UMBRANE_FACTION),
    };
    return records;
}

// Wings that come after the hierarchy, so that the records before them keep
// their numbers. A wing's fighters take the nearest ship of another side and
// hold a few of its radii off: against a capital ship that is beyond their
// guns' reach, so each wing here has fighters of another side nearest.
//
// The start region's raiders stand 15700 to 18600 units off the players'
// start (-8000, 400, 1500), behind it and to its left, away from the way to
// the region's jump gate: the player's fighter is the nearest ship of another
// side to each of them (the first human formation, just ahead of the start,
// is a little farther), so they come for it at once. They fire from far off,
// but land their first hits only after about half a minute: a new player has
// that long to find throttle, stick and guns, and meets them within the
// first minute all the same.
// The Quelvar of region 120 stand on the human wing's left there, 2800 to
// 5000 units off it, nearer to it than their own capital ships are.
const V START_RAIDER_WING_SHIFT{-16000, 1900, -11000};
const V QUELVAR_WING_SHIFT{0, 0, -5000};
const std::vector<Record>& LatePart() {
    static const std::vector<Record> records = {
        WingRecords(79, 54, RAIDER_FACTION, 532, START_RAIDER_WING_SHIFT, Y(45)),
        WingRecords(101, 120, QUELVAR_FACTION, 442, QUELVAR_WING_SHIFT, Y(180)),
    };
    return records;
}

// The raiders' fleet waits in hyperspace around this point.
const V RAIDER_POINT = V(RAIDER_BEACON_POINT[0], RAIDER_BEACON_POINT[1], RAIDER_BEACON_POINT[2]) + V(-8000, -750, 0);
// A raider formation's fighters, relative to its first; formation j stands
// RAIDER_FORMATION_SHIFT[j - 1] further along x.
const V RAIDER_FIGHTER_OFFSETS[5] = {{0, 0, 0}, {-50, 0, 150}, {-50, 0, -150}, {-100, 0, 300}, {-100, 0, -300}};
const double RAIDER_FORMATION_SHIFT[3] = {0, -1500, -2000};

// The command hierarchy: the story, then each side's faction down to its
// fighters. The human side's records carry its faction as their second type
// word, and so do the raiders' but for their faction's own record.
std::vector<Record> Hierarchy() {
    const int H = HUMAN_FACTION;
    const int R = RAIDER_FACTION;
    const auto human = [](uint16_t key, int rank) { return Ranked(key, rank, HUMAN_FACTION); };
    const auto raider = [](uint16_t key, int rank) { return Ranked(key, rank, RAIDER_FACTION); };
    const Key story = Plain(9999);
    std::vector<Record> records;
    records.push_back(CommanderRecord(Kind::STORY, story));

    // The humans: four captains, one with a destroyer, one with the station
    // of region 8, two with a squadron of one formation each.
    records.push_back(CommanderRecord(Kind::FACTION, human(1, 8)).Under(story).Word(H));
    records.push_back(CommanderRecord(Kind::BATTLE_GROUP, human(1, 7)).Under(human(1, 8)).Word(H));
    records.push_back(CommanderRecord(Kind::TASK_GROUP, human(1, 6)).Under(human(1, 7)).Word(H));
    for (uint16_t k = 1; k <= 4; ++k)
        records.push_back(CommanderRecord(Kind::CAPTAIN, human(k, 5)).Under(human(1, 6)).Word(H));
    records.push_back(CapitalShipRecord(28, 8, H, {1000, 500, 4000}, Y(-90)).Keyed(human(1, 4)).Under(human(3, 5)));
    records.push_back(StationRecord(8, H, {6000, 0, 0}).Keyed(human(2, 4)).Under(human(4, 5)));
    for (uint16_t j = 1; j <= 2; ++j)
        records.push_back(CommanderRecord(Kind::SQUADRON, human(j, 3)).Under(human(j, 5)).Word(H));
    for (uint16_t j = 1; j <= 2; ++j)
        records.push_back(CommanderRecord(Kind::FORMATION, human(j, 2)).Under(human(j, 3)).Word(H));
    // The first formation flies ahead of the players' start in region 54;
    // the second waits in region 8, clear of its station.
    const struct {
        uint16_t key;
        uint16_t formation;
        int region;
        V position;
        double turn;
    } humanFighters[] = {
        {11, 1, 54, {-7650, 440, 1420}, 90},  {12, 1, 54, {-7600, 370, 1580}, 90},
        {99, 1, 54, {-7500, 470, 1520}, 90},  {21, 2, 8, {4000, 0, -5000}, -90},
        {22, 2, 8, {4000, 50, -5000}, -90},   {23, 2, 8, {4000, -50, -5000}, -90},
        {24, 2, 8, {4000, 100, -5000}, -90},  {25, 2, 8, {4000, -100, -5000}, -90},
    };
    for (const auto& f : humanFighters)
        records.push_back(FighterRecord(SKY_VANE_EXACT_TYPE, f.region, H, f.position, Y(f.turn))
                              .Keyed(human(f.key, 1))
                              .Under(human(f.formation, 2))
                              .Word(H));

    // The raiders, in hyperspace: five captains (there is no fourth), two
    // with a cruiser, three with a squadron of one formation of five each.
    // Their faction's record carries the humans' word.
    records.push_back(CommanderRecord(Kind::FACTION, raider(1, 8)).Under(story).Word(H));
    records.push_back(CommanderRecord(Kind::BATTLE_GROUP, raider(1, 7)).Under(raider(1, 8)).Word(R));
    records.push_back(CommanderRecord(Kind::TASK_GROUP, raider(1, 6)).Under(raider(1, 7)).Word(R));
    for (uint16_t k : {1, 2, 3, 5, 6})
        records.push_back(CommanderRecord(Kind::CAPTAIN, raider(k, 5)).Under(raider(1, 6)).Word(R));
    records.push_back(CapitalShipRecord(97, 0, R, RAIDER_POINT + V(-3000, 0, 0), Y(90))
                          .Keyed(raider(2, 4))
                          .Under(raider(5, 5)));
    records.push_back(CapitalShipRecord(97, 0, R, RAIDER_POINT + V(-5000, 0, 0), Y(90))
                          .Keyed(raider(3, 4))
                          .Under(raider(6, 5)));
    for (uint16_t j = 1; j <= 3; ++j)
        records.push_back(CommanderRecord(Kind::SQUADRON, raider(j, 3)).Under(raider(j, 5)).Word(R));
    for (uint16_t j = 1; j <= 3; ++j)
        records.push_back(CommanderRecord(Kind::FORMATION, raider(j, 2)).Under(raider(j, 3)).Word(R));
    for (uint16_t j = 1; j <= 3; ++j)
        for (uint16_t m = 1; m <= 5; ++m) {
            const V offset = RAIDER_FIGHTER_OFFSETS[m - 1] + V(RAIDER_FORMATION_SHIFT[j - 1], 0, 0);
            records.push_back(FighterRecord(96, 0, R, RAIDER_POINT + offset, Y(90))
                                  .Keyed(raider(static_cast<uint16_t>(10 * j + m), 1))
                                  .Under(raider(j, 2))
                                  .Word(R));
        }
    return records;
}

// The located part of a record: region, race and the turned transform.
void PlaceLocated(const Record& r, LocationInitialState& state) {
    state.spaceRegionId = r.region;
    state.raceType = r.race;
    state.transform.SetTranslationMatrix(r.position);
    for (const Turn& turn : {r.turns.first, r.turns.second}) {
        if (turn.axis == 'Y')
            state.transform.RotateAboutYAxis(turn.degrees);
        else if (turn.axis == 'Z')
            state.transform.RotateAboutZAxis(turn.degrees);
    }
}

void WriteState(DataBuffer* buffer, const Record& r, InitialState& state) {
    state.exactType = r.exactType;
    state.objectKey = r.key.Value();
    state.superiorKey = r.superior.Value();
    state.stateWord = r.stateWord;
    buffer->Write(static_cast<int32_t>(r.exactType), 4);
    state.Write(buffer);
}

template <class State>
void WriteCommander(DataBuffer* buffer, const Record& r) {
    State state;
    WriteState(buffer, r, state);
}

template <class State>
void WriteShip(DataBuffer* buffer, const Record& r, uint32_t squadron) {
    State state;
    PlaceLocated(r, state);
    state.pilot = COMPUTER_PILOT;
    state.squadronId = ObjId::FromWord(squadron);
    WriteState(buffer, r, state);
}

// A defensive platform's record: the physical record, then its control mode.
void WritePlatform(DataBuffer* buffer, const Record& r) {
    DefensivePlatformInitialState state;
    PlaceLocated(r, state);
    state.controlMode = r.controlMode;
    WriteState(buffer, r, state);
}

void WriteRecord(DataBuffer* buffer, const Record& r) {
    switch (r.kind) {
    case Kind::STORY: return WriteCommander<StoryInitialState>(buffer, r);
    case Kind::FACTION: return WriteCommander<FactionInitialState>(buffer, r);
    case Kind::BATTLE_GROUP: return WriteCommander<BattleGroupInitialState>(buffer, r);
    case Kind::TASK_GROUP: return WriteCommander<TaskGroupInitialState>(buffer, r);
    case Kind::CAPTAIN: return WriteCommander<CaptainInitialState>(buffer, r);
    case Kind::SQUADRON: return WriteCommander<SquadronInitialState>(buffer, r);
    case Kind::FORMATION: return WriteCommander<FormationInitialState>(buffer, r);
    case Kind::STATION: {
        ASSERT(dynamic_cast<const MeridaneDefinition*>(ObjectDef(MERIDANE_STATION_EXACT_TYPE)));
        MeridaneInitialState state;
        PlaceLocated(r, state);
        return WriteState(buffer, r, state);
    }
    case Kind::CAPITAL_SHIP: return WriteShip<CapitalShipInitialState>(buffer, r, r.squadron);
    case Kind::TRANSPORT: return WriteShip<TransportShipInitialState>(buffer, r, r.squadron);
    case Kind::FIGHTER: return WriteShip<FighterInitialState>(buffer, r, r.squadron);
    case Kind::PLATFORM: return WritePlatform(buffer, r);
    case Kind::WING:
        for (int place = 0; place < 6; ++place) {
            Record fighter = r;
            fighter.kind = Kind::FIGHTER;
            fighter.position = r.position + WING_PLACES[place];
            WriteShip<FighterInitialState>(buffer, fighter, r.squadron + place);
        }
        return;
    }
}

} // namespace

void WriteMeleeLayout(DataBuffer* buffer) {
    ASSERT(buffer);
    ASSERT(buffer->IsUntagged());
    ASSERT(dynamic_cast<const CapitalShipDefinition*>(ObjectDef(CORVANE_CRUISER_EXACT_TYPE)));
    ASSERT(dynamic_cast<const CapitalShipDefinition*>(ObjectDef(DROVAN_CRUISER_EXACT_TYPE)));
    ASSERT(dynamic_cast<const CapitalShipDefinition*>(ObjectDef(ITHARI_CRUISER_EXACT_TYPE)));
    ASSERT(dynamic_cast<const FighterDefinition*>(ObjectDef(ITHARI_FIGHTER_EXACT_TYPE)));
    ASSERT(dynamic_cast<const FighterDefinition*>(ObjectDef(STORMVANE_EXACT_TYPE)));
    ASSERT(dynamic_cast<const FighterDefinition*>(ObjectDef(QUELVAR_FIGHTER_EXACT_TYPE)));
    for (const Record& r : FreePart())
        WriteRecord(buffer, r);
    for (const Record& r : Hierarchy())
        WriteRecord(buffer, r);
    for (const Record& r : LatePart())
        WriteRecord(buffer, r);
    buffer->Write(int32_t(-1), 4);
}
