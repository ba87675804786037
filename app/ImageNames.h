#pragma once
// The bitmap files of the program's built-in 2D images (radar globe, dialog
// buttons, cursor, spinner frames, target dot, reticle), by image id. The 2D
// projector loads and caches the surfaces by these names.
#include <string>

#include "render/projectors/Projector2DDraw.h" // IMAGE_MAX

// The file of an image, relative to the game directory: "bmp/ok.bmp" ...
std::string ImageFileName(int id);
int ImageCount();
