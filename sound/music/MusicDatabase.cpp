/*
 * Creates the song objects the music manager plays. In-game music goes through a random draw that
 * GameSongFile turns into a file name, while a level or song data is handed by pointer to a
 * complex song. A section becomes a simple song built from its name and file name. The database
 * holds no state of its own, so calls do not depend on one another.
 */
#include "sound/music/MusicDatabase.h"

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/music/MusicSongComplex.h"
#include "sound/music/MusicSongSimple.h"
#include "sound/music/SectionTracker.h"

MusicDatabase& MusicDatabase::Instance() {
    static MusicDatabase theOne;
    return theOne;
}

std::string MusicDatabase::GameSongFile(int r) {
    static const char* const files[] = {"wav\\bnewa.ssm", "wav\\bnewb.ssm", "wav\\bseve.ssm", "wav\\bgeom.ssm",
                                        "wav\\bnewa.ssm"};
    ASSERT(0 <= r && r <= 32767);
    // The cast truncates, giving four bands of about 8192 draws: 8191 gives 0, 8192 gives 1 and
    // 32766 gives 3. A draw of 32767 gives exactly 4, so the table needs its fifth entry to keep
    // the index in range.
    const int k = int(r / 32767.0 * 4.0);
    return files[k];
}

MusicSong* MusicDatabase::CreateSong(int musicType, int musicID) {
    ASSERT(INVALID_MUSIC_TYPE < musicType);
    ASSERT(NUMBER_OF_MUSIC_TYPES > musicType);
    MusicSong* pMusicSong = nullptr;
    switch (musicType) {
    case GAME_MUSIC: {
        // The music's own generator: the simulation's numbers must not depend on it.
        const int r = int(MusicRandom::Instance().Next() % 32768u);
        const std::string file = GameSongFile(r);
        Trace(4, "PICKED SONG: %s\n", file.c_str());
        pMusicSong = new MusicSongComplex(file);
        break;
    }
    case STINGER:
        ASSERT(STINGER != musicType);
        break;
    case CUT_SCENE_MUSIC:
        ASSERT(INVALID_CUT_SCENE_ID < musicID);
        ASSERT(NUMBER_OF_CUT_SCENE_IDS > musicID);
        break;
    default:
        break;
    }
    ASSERT(0 != pMusicSong);
    return pMusicSong;
}

MusicSong* MusicDatabase::CreateStinger(int stingerID) {
    ASSERT(INVALID_STINGER_ID < stingerID);
    ASSERT(NUMBER_OF_STINGER_IDS > stingerID);
    return nullptr;
}

void MusicDatabase::SelectBattleMusic(int battleMusic) {
    ASSERT(INVALID_BATTLE_MUSIC_GROUP < battleMusic);
    ASSERT(NUMBER_OF_BATTLE_MUSIC_GROUPS > battleMusic);
}

MusicSong* MusicDatabase::CreateSong(SectionData* pSectionData) {
    ASSERT(pSectionData);
    return new MusicSongSimple(pSectionData->GetName(), pSectionData->GetFileName());
}

MusicSong* MusicDatabase::CreateSong(LevelData* pLevelData) { return new MusicSongComplex(pLevelData); }

MusicSong* MusicDatabase::CreateSong(MusicSongData* pSongData) { return new MusicSongComplex(pSongData); }
