#pragma once
// Where a window's renderer is Mesa's software rasterizer (a machine or a
// virtual X server without a graphics card), the picture, already drawn, is
// put on the screen as one textured rectangle: the rasterizer's own threads,
// woken for it every frame, cost more processor time than they save. They
// are left out unless the environment names a count (LP_NUM_THREADS).
//
// Mesa reads the count once, when the first window of the process reaches
// GL (SDL draws even a plain window's surface through it), and keeps its
// threads to the end: so it is set when the display is first opened
// (plat::DecideHeadless), before the splash, the settings dialog, a box or
// the game's window. A graphics card's driver reads nothing of it.
namespace plat {

void LeaveSoftwareGlOnTheCallersThread();

} // namespace plat
