#pragma once
// The in-memory image of a moveable thing's creation record, as the original
// 32-bit program laid the record out: the weapons carry their creation
// records inside their own saved records as such images, so the layout is
// part of the saved and exchanged data. A derived record appends its fields
// after MOVEABLE_STATE_IMAGE_SIZE. The first slot (where the program kept
// its table of virtual operations) carries nothing and reads back as nothing.
#include "foundation/RecordImage.h"

class MoveableInitialState;

struct MoveableStateImage {
    static constexpr unsigned OFFSET_ACTION_TYPE = 4;
    static constexpr unsigned OFFSET_OBJECT_ID = 8;
    static constexpr unsigned OFFSET_SUPERIOR_ID = 12;
    static constexpr unsigned OFFSET_EXACT_TYPE = 16;
    static constexpr unsigned OFFSET_STATE_WORD = 20;
    static constexpr unsigned OFFSET_LOCATION_FLAG = 24;
    static constexpr unsigned OFFSET_ADD_TO_UNIVERSE = 25;
    static constexpr unsigned OFFSET_USE_INTERNAL_ID = 28;
    static constexpr unsigned OFFSET_OBJECT_KEY = 32;
    static constexpr unsigned OFFSET_SUPERIOR_KEY = 34;
    static constexpr unsigned OFFSET_SPACE_REGION = 36;
    static constexpr unsigned OFFSET_RACE_TYPE = 40;
    static constexpr unsigned OFFSET_TRANSFORM = 48;
    static constexpr unsigned OFFSET_SCALE = 152;
    static constexpr unsigned OFFSET_PHYSICAL_TAG = 160;
    static constexpr unsigned OFFSET_PHYSICAL_VALUE = 168;
    static constexpr unsigned OFFSET_PHYSICAL_FLAG = 176;
    static constexpr unsigned OFFSET_VELOCITY = 184;
    static constexpr unsigned OFFSET_ANGULAR_VELOCITY = 208;
    static constexpr unsigned OFFSET_LOCAL_TRANSFORM = 232;
    static constexpr unsigned SIZE = 336;

    // Writes every field of the moveable part at its offset; fillers stay.
    static void Put(RecordWriter& record, const MoveableInitialState& state);
    // Takes every field of the moveable part from an image.
    static void Get(const RecordReader& record, MoveableInitialState& state);
};
