#pragma once
// Which ships people fly, asked of one universe: every universe knows every
// player's ship, so the answer is the same in every program (the
// multiverse's question about the local player's ship is not).
class ObjId;
class PlayerUniverse;

bool IsAPlayersShip(const PlayerUniverse& universe, const ObjId& id);
