#pragma once
// What the music manager plays: a song. A simple song plays one wave; a
// complex song plays sections of levels, one section player sounding and the
// one that follows ready, and climbs a level when asked.
#include "sound/music/MusicPlayback.h"

class MusicSong : public MusicPlayback {};
