#pragma once
// Where songs come from: the in-game song, picked at random among four song
// files, and songs over song data, a level or a section. The caller owns
// every song returned; data handed in must outlive the song.
#include <string>

#include "sound/music/MusicSong.h"
#include "sound/music/SongData.h"

enum MusicType : int {
    INVALID_MUSIC_TYPE = -1,
    GAME_MUSIC = 0,
    STINGER = 1,
    TERRITORIAL_MUSIC = 2,
    CUT_SCENE_MUSIC = 3,
    NUMBER_OF_MUSIC_TYPES = 4,
};

inline constexpr int INVALID_CUT_SCENE_ID = -1;
inline constexpr int NUMBER_OF_CUT_SCENE_IDS = 1;
inline constexpr int INVALID_TERRITORIAL_ID = -1;
inline constexpr int NUMBER_OF_TERRITORIAL_IDS = 0;
inline constexpr int INVALID_STINGER_ID = -1;
inline constexpr int NUMBER_OF_STINGER_IDS = 0;
inline constexpr int INVALID_BATTLE_MUSIC_GROUP = -1;
inline constexpr int NUMBER_OF_BATTLE_MUSIC_GROUPS = 1;

class MusicDatabase {
public:
    static MusicDatabase& Instance();

    // The in-game song for GAME_MUSIC; no other type has songs.
    MusicSong* CreateSong(int musicType, int musicID);
    MusicSong* CreateStinger(int stingerID);
    void SelectBattleMusic(int battleMusic);
    MusicSong* CreateSong(SectionData* pSectionData);
    MusicSong* CreateSong(LevelData* pLevelData);
    MusicSong* CreateSong(MusicSongData* pSongData);

    // The song file of a draw r of 0..32767 from the music's generator; the
    // top draw falls on the first file again.
    static std::string GameSongFile(int r);
};
