#pragma once
// The chunk types of a frame packet: the RIFF chunks (RiffDataBuffer) that the
// simulation writes once per cycle and the render thread reads. Every reader
// and writer of the format takes its numbers from here; the comment of each
// says who writes it and who reads it.
//
// Order in a filled packet: CHUNK_OBSERVER; whatever the multiverse's extra
// data adds; CHUNK_REGION; CHUNK_COCKPIT when the observed thing is a ship;
// CHUNK_NOTICE while the simulation has a fresh notice for the player;
// CHUNK_REGION_SUMMARIES. A packet committed without a frame holds no chunk.
// Every value inside a chunk is one DataBuffer item.
enum FramePacketChunk {
    // The observed ship's ObjId (4 bytes); the id made from 525 when there is
    // no local player. Writer: Sim::FillFramePacket. Reader: AppManager::ProcessPacket.
    CHUNK_OBSERVER = 1,
    // Container of the player's space region: one CHUNK_REGION_OBJECTS, then a
    // CHUNK_REGION_HEADER for region 0 only.
    // Writer: Sim::FillFramePacket. Reader: AppManager::ProcessPacket.
    CHUNK_REGION = 3,
    // Inside CHUNK_REGION, for region 0 (hyperspace) only: the region's
    // header. Writer: Sim::FillFramePacket with Multiverse::WriteRegionHeader.
    // Reader: AppManager::ProcessPacket.
    CHUNK_REGION_HEADER = 4,
    // Inside CHUNK_REGION: the region number (int, never -1), then the
    // region's objects. Writer: Sim::FillFramePacket with
    // Multiverse::WriteRegionObjects. Reader: AppManager::ProcessPacket (the scene list).
    CHUNK_REGION_OBJECTS = 5,
    // The debug overlay's own state. No writer produces it; the reader finds
    // none and keeps nothing. Reader: ScreenManager::RestoreState.
    CHUNK_SCREEN_STATE = 10,
    // World-space art: lines (CHUNK_WORLD_LINE, 64-byte records) and spheres
    // (CHUNK_WORLD_SPHERE, 48-byte records). Its place is the multiverse's
    // extra data, which writes nothing so far. Reader: AppManager::ProcessPacket.
    CHUNK_WORLD_ART = 11,
    CHUNK_WORLD_LINE = 12,
    CHUNK_WORLD_SPHERE = 15,
    // Object counts of all 172 regions: one CHUNK_REGION_SUMMARY per region
    // inside CHUNK_REGION_SUMMARIES, every running cycle. Writer: the
    // simulation thread's Prepare phase with Multiverse::WriteRegionSummaries
    // (the local universe's PlayerUniverse::WriteRegionSummaries). No reader yet.
    CHUNK_REGION_SUMMARIES = 20,
    CHUNK_REGION_SUMMARY = 21,
    // One 48-byte CockpitInfo filled from the player's ship; only when the
    // observed thing is a Ship. Writer: Sim::FillFramePacket with
    // Multiverse::WritePlayerShipData. Reader: AppManager::ProcessPacket.
    CHUNK_COCKPIT = 22,
    // A notice for the local player (PlayerNotices): its length (u32, at
    // most 63), then that many characters, while it is fresh. Writer:
    // Sim::FillFramePacket. Reader: AppManager::ProcessPacket (the cockpit
    // shows it).
    CHUNK_NOTICE = 23,
};

// The object id observed when there is no local player.
constexpr int NO_PLAYER_OBSERVER_ID = 525;
