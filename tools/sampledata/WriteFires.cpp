// The fire and explosion descriptions: a few fires (flames, sparks, debris)
// and explosions whose applies-to lists name the model codes that the
// definition generator gives the game's types.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/sampledata/SampleData.h"

namespace sampledata {

namespace {

// One layer of a fire. The layers below are filled by position, so the order of the fields is part
// of their use: attack, sustain and delay are all doubles, and swapping two of them compiles
// without a word.
struct Layer {
    const char* type;
    const char* model;
    const char* skin;
    int particles;
    double size;
    double speed;
    double lifetime;
    double attack;
    double sustain;
    double delay;
};

// Writes one layer as "key: value" lines, some from the layer and the rest fixed for every fire.
// The third number of size and of lifetime is half the first, and the speed is mirrored about zero
// in x and y but stays positive in z. A size of 4.0 gives "size: 4 0.0 2", since the stream drops
// the trailing zeros of a double.
std::string FireLayerText(const Layer& l) {
    std::ostringstream s;
    s << "# layer\n"
      << "type: " << l.type << "\n"
      << "model: " << l.model << "\n"
      << "skin: " << l.skin << "\n"
      << "sprite: 1\n"
      << "sprite_model: " << l.model << "\n"
      << "sprite_skin: " << l.skin << "\n"
      << "switch_point: 2000.0\n"
      << "particles: " << l.particles << "\n"
      << "size: " << l.size << " 0.0 " << l.size * 0.5 << "\n"
      << "growth: 0.5 0.0 0.25\n"
      << "allowFade: 1\n"
      << "fade: 0.8 0.0 0.2\n"
      << "xSpeed: 0.0 " << -l.speed << " " << l.speed << "\n"
      << "ySpeed: 0.0 " << -l.speed << " " << l.speed << "\n"
      << "zSpeed: " << l.speed << " 0.0 " << l.speed << "\n"
      << "speed_absolute_scale: 0\n"
      << "xAccel: 0.0 0.0 0.0\n"
      << "yAccel: 0.0 0.0 0.0\n"
      << "zAccel: -0.1 0.0 0.0\n"
      << "accel_absolute_scale: 0\n"
      << "angular_velocity: 0.0 0.0 30.0\n"
      << "lifetime: " << l.lifetime << " 0.0 " << l.lifetime * 0.5 << "\n"
      << "indexed: 0\n"
      << "attack: " << l.attack << "\n"
      << "sustain: " << l.sustain << "\n"
      << "delay: " << l.delay << "\n";
    return s.str();
}

// A whole fire: the header lines once, then the text of each layer in the order of the list.
// appliesTo is a single string of codes parted by commas and is written as it stands. An empty
// list would leave just the header.
std::string FireText(const char* appliesTo, bool organic, bool nonOrganic, int damage,
                     std::initializer_list<Layer> layers) {
    std::ostringstream s;
    s << "! A sample fire of the game.\n"
      << "appliesTo: " << appliesTo << "\n"
      << "organicHull: " << (organic ? 1 : 0) << "\n"
      << "nonOrganicHull: " << (nonOrganic ? 1 : 0) << "\n"
      << "damageAmount: " << damage << "\n";
    for (const Layer& l : layers)
        s << FireLayerText(l);
    return s.str();
}

// The order here is attack, delay, sustain, while Layer has attack, sustain, delay: values carried
// from one to the other by position would change their meaning.
struct ExplosionLayerText {
    double attack;
    double delay;
    double sustain;
    int numberOfFires;
    const char* fireFile;
};

std::string ExplosionText(const char* appliesTo, double timeToRemoveShip,
                          std::initializer_list<ExplosionLayerText> layers) {
    std::ostringstream s;
    s << "! A sample explosion of the game.\n"
      << "appliesTo: " << appliesTo << "\n"
      << "timeToRemoveShip: " << timeToRemoveShip << "\n";
    // The number in the layer's heading comes from the place in the list, starting at 0, so
    // reordering the layers renumbers them.
    int n = 0;
    for (const ExplosionLayerText& l : layers)
        s << "# layer " << n++ << "\n"
          << "attack: " << l.attack << "\n"
          << "delay: " << l.delay << "\n"
          << "sustain: " << l.sustain << "\n"
          << "numberOfFires: " << l.numberOfFires << "\n"
          << "fireFile: " << l.fireFile << "\n";
    return s.str();
}

// Replaces a file that is already there. Binary mode keeps each line end a single newline on every
// platform. A file that cannot be opened also ends in the exception, because a failed open leaves
// the stream in a failed state and the text is then not written.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// May be run again over the same directory: existing directories are accepted and the files are
// replaced. An exception leaves the files written before it in place.
void WriteFireDescriptions(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // Written out, this has "xSpeed: 0.0 -0.5 0.5", "zSpeed: 0.5 0.0 0.5" and "lifetime: 1 0.0
    // 0.5".
    const Layer flame{"fire", "fire01", "flame", 12, 4.0, 0.5, 1.0, 0.1, 0.5, 0.0};
    const Layer smoke{"fire", "fire01", "smoke", 8, 6.0, 0.2, 1.5, 0.2, 0.5, 0.25};
    // A layer releases its particles during its attack: one of no attack
    // releases none. The sparks' and debris' attacks come out of their
    // sustains, so that each layer, and with it the fire, lasts as long.
    const Layer sparks{"sparks", "fire01", "spark", 20, 0.5, 3.0, 0.5, 0.05, 0.2, 0.0};
    // Every layer's particles are lights on cards facing the viewer (see the
    // particle skins): the debris are glowing shards, not hull plates.
    const Layer debris{"debris", "fire01", "debris", 6, 1.0, 1.5, 2.0, 0.1, 0.4, 0.0};
    // Hits: projectiles and missiles, the beam emitters, and a default.
    WriteText(dir / "FIRhit.txt", FireText("default, blt01, blt02, blt03, blt04, blt05, blt06, blt07", false, true,
                                           10, {flame}));
    WriteText(dir / "FIRbeam.txt", FireText("bem01, bem02", false, true, 20, {sparks, flame}));
    WriteText(dir / "FIRmissile.txt", FireText("msl01, msl02, msl03", false, true, 40, {flame, smoke, debris}));
    // What explosions spread over a dying ship.
    WriteText(dir / "FIRburn.txt", FireText("exp01", false, true, 0, {flame, smoke}));
    // The explosions below refer to these files by name alone, so a fire renamed here must be
    // renamed in their layers too.
    WriteText(dir / "FIRsparks.txt", FireText("exp02", false, true, 0, {sparks}));
    WriteText(dir / "FIRdebris.txt", FireText("exp02", false, true, 0, {debris}));

    // Attack, delay and sustain add up to 1.25 for the first layer and 1.5 for the second, the
    // latter equal to the time at which the ship is removed.
    WriteText(dir / "EXPfighter.txt",
              ExplosionText("default, vft01, ftr01, ftr02, ftr03, ftr04, ftr05, ftr06, ftr07, ftr08, ftr09, pce01, "
                            "pce02",
                            1.5, {{0.25, 0.0, 1.0, 3, "FIRburn.txt"}, {0.5, 0.25, 0.75, 4, "FIRsparks.txt"}}));
    WriteText(dir / "EXPsmall.txt", ExplosionText("ftr10, ftr11, ftr12, ftr13, ftr14, trn01, trn02, utl01, utl02, "
                                                  "utl03, utl04, tur01, tur02, gun01",
                                                  2.0, {{0.5, 0.0, 1.5, 4, "FIRburn.txt"}}));
    // Both capital files share these layers. Passing the list on copies no elements; they live as
    // long as this variable, so it must stay in scope for both calls. Its layers add up to 5, 5.5
    // and 6, well past the 2.5 given for removing the ship.
    const std::initializer_list<ExplosionLayerText> capitalLayers = {{1.0, 0.0, 4.0, 7, "FIRburn.txt"},
                                                                     {1.5, 1.0, 3.0, 7, "FIRsparks.txt"},
                                                                     {2.0, 2.0, 2.0, 25, "FIRdebris.txt"}};
    WriteText(dir / "EXPcapital1.txt",
              ExplosionText("cap01, cap02, cap03, cap04, cap05, cap06, cap07, cap08, cap09, cap10, cap11, cap12, "
                            "cap13, cap14, cap15",
                            2.5, capitalLayers));
    WriteText(dir / "EXPcapital2.txt",
              ExplosionText("cap16, cap17, cap18, cap19, cap20, cap21, cap22, cap23, cap24, cap25, cap26, cap27, "
                            "cap28, cap29, def01",
                            2.5, capitalLayers));
}

} // namespace sampledata
