/*
 * Builds, copies and range-checks the two value records of a ship AI, and turns them into
 * DataBuffer items or a fixed-size byte image. Write sends the fields one by one, whereas ToImage
 * and FromImage place them at fixed offsets, so an offset changed on one side must change on the
 * other. Both FromImage functions fill a record unchecked and return it through the copy
 * constructor, whose ASSERTs test it. IsInRange makes the same tests but returns the answer, for a
 * reader that has to refuse bad data.
 */
#include "ai/AIEmotionalState.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "world/ObjectTypes.h"

namespace {

// Each faction's temperament; every faction starts level.
const double fearAndCourageDefaults[NUMBER_OF_FACTION_TYPES] = {};
const double cautionAndRageDefaults[NUMBER_OF_FACTION_TYPES] = {};

// The memcpy lets a value sit at any offset of the byte array without alignment or aliasing
// trouble. Bytes keep the host's order, and the caller must keep offset + sizeof value within the
// image.
template <class T>
void Put(unsigned char* image, unsigned offset, const T& value) {
    std::memcpy(image + offset, &value, sizeof value);
}

// The caller names T, which must have the width Put stored: float for the levels at 8 and 12,
// double for the moods.
template <class T>
T Get(const unsigned char* image, unsigned offset) {
    T value;
    std::memcpy(&value, image + offset, sizeof value);
    return value;
}

// Both ends count as inside; a NaN compares false and so counts as outside.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

} // namespace

AIEmotionalState::AIEmotionalState(int fType) {
    ASSERT(fType >= INVALID_FACTION_TYPE);
    ASSERT(fType < NUMBER_OF_FACTION_TYPES);
    // INVALID_FACTION_TYPE passes the ASSERTs but must not index the tables; with it the members
    // keep their initial 0.0.
    if (fType > INVALID_FACTION_TYPE && fType < NUMBER_OF_FACTION_TYPES) {
        mFearAndCourage = mFearAndCourageDefault = fearAndCourageDefaults[fType];
        mCautionAndRage = mCautionAndRageDefault = cautionAndRageDefaults[fType];
    }
    CheckRanges();
}

AIEmotionalState::AIEmotionalState(const AIEmotionalState& other)
    : flag(other.flag), mFearAndCourage(other.mFearAndCourage), mFearAndCourageDefault(other.mFearAndCourageDefault),
      mCautionAndRage(other.mCautionAndRage), mCautionAndRageDefault(other.mCautionAndRageDefault) {
    CheckRanges();
}

void AIEmotionalState::CheckRanges() const {
    ASSERT((mFearAndCourage >= -1.0) && (mFearAndCourage <= 1.0));
    ASSERT((mFearAndCourageDefault >= -1.0) && (mFearAndCourageDefault <= 1.0));
    ASSERT((mCautionAndRage >= -1.0) && (mCautionAndRage <= 1.0));
    ASSERT((mCautionAndRageDefault >= -1.0) && (mCautionAndRageDefault <= 1.0));
}

bool AIEmotionalState::IsInRange() const {
    return Within(mFearAndCourage, -1.0, 1.0) && Within(mFearAndCourageDefault, -1.0, 1.0) &&
           Within(mCautionAndRage, -1.0, 1.0) && Within(mCautionAndRageDefault, -1.0, 1.0);
}

void AIEmotionalState::Write(DataBuffer* buffer) const {
    buffer->WriteChar(flag ? 1 : 0, 1);
    buffer->WriteData(&mFearAndCourage, 8);
    buffer->WriteData(&mFearAndCourageDefault, 8);
    buffer->WriteData(&mCautionAndRage, 8);
    buffer->WriteData(&mCautionAndRageDefault, 8);
}

AIEmotionalState::Image AIEmotionalState::ToImage() const {
    // The braces zero all 48 bytes, so 0 to 7 and 9 to 15, which no field covers, stay zero.
    Image image{};
    image[8] = flag ? 1 : 0;
    Put(image.data(), 16, mFearAndCourage);
    Put(image.data(), 24, mFearAndCourageDefault);
    Put(image.data(), 32, mCautionAndRage);
    Put(image.data(), 40, mCautionAndRageDefault);
    return image;
}

AIEmotionalState AIEmotionalState::FromImage(const unsigned char* image) {
    AIEmotionalState read;
    read.flag = image[8] != 0;
    read.mFearAndCourage = Get<double>(image, 16);
    read.mFearAndCourageDefault = Get<double>(image, 24);
    read.mCautionAndRage = Get<double>(image, 32);
    read.mCautionAndRageDefault = Get<double>(image, 40);
    // Built as the copy constructor builds, with its checks.
    return AIEmotionalState(read);
}

AIStdOppProcedure::AIStdOppProcedure() {
    ASSERT((mPrimaryTargetPriority>=0.0) && (mPrimaryTargetPriority<=1.0));
    ASSERT((mRetreatDamageLevel >=0.0) && (mRetreatDamageLevel <=1.0));
}

AIStdOppProcedure::AIStdOppProcedure(const AIStdOppProcedure& proto) {
    // The source is tested before a field is copied, so a bad level is reported against proto
    // first.
    ASSERT((proto.mPrimaryTargetPriority>=0.0) && (proto.mPrimaryTargetPriority<=1.0));
    ASSERT((proto.mRetreatDamageLevel >=0.0) && (proto.mRetreatDamageLevel <=1.0));
    std::memcpy(switches, proto.switches, sizeof switches);
    mPrimaryTargetPriority = proto.mPrimaryTargetPriority;
    mRetreatDamageLevel = proto.mRetreatDamageLevel;
    procedureIndex = proto.procedureIndex;
    ASSERT((mPrimaryTargetPriority >=0.0) && (mPrimaryTargetPriority <=1.0));
    ASSERT((mRetreatDamageLevel >=0.0) && (mRetreatDamageLevel <=1.0));
}

bool AIStdOppProcedure::IsInRange() const {
    return Within(mPrimaryTargetPriority, 0.0, 1.0) && Within(mRetreatDamageLevel, 0.0, 1.0);
}

void AIStdOppProcedure::Write(DataBuffer* buffer) const {
    buffer->WriteChar(switches[0] ? 1 : 0, 1);
    buffer->WriteChar(switches[1] ? 1 : 0, 1);
    buffer->WriteData(&mPrimaryTargetPriority, 4);
    buffer->WriteData(&mRetreatDamageLevel, 4);
    buffer->Write(procedureIndex, 4);
    for (int i = 2; i < 5; ++i)
        buffer->WriteChar(switches[i] ? 1 : 0, 1);
}

AIStdOppProcedure::Image AIStdOppProcedure::ToImage() const {
    Image image{};
    image[4] = switches[0] ? 1 : 0;
    image[5] = switches[1] ? 1 : 0;
    Put(image.data(), 8, mPrimaryTargetPriority);
    Put(image.data(), 12, mRetreatDamageLevel);
    Put(image.data(), 16, procedureIndex);
    // Switches 2, 3 and 4 land at 20, 21 and 22, straight after the four-byte index at 16; byte 23
    // stays zero.
    for (int i = 2; i < 5; ++i)
        image[18 + i] = switches[i] ? 1 : 0;
    return image;
}

AIStdOppProcedure AIStdOppProcedure::FromImage(const unsigned char* image) {
    // The tag picks the constructor without ASSERTs; the levels are tested once they are filled
    // in, by the copy on return.
    AIStdOppProcedure read{Unchecked{}};
    read.switches[0] = image[4] != 0;
    read.switches[1] = image[5] != 0;
    read.mPrimaryTargetPriority = Get<float>(image, 8);
    read.mRetreatDamageLevel = Get<float>(image, 12);
    read.procedureIndex = Get<int32_t>(image, 16);
    for (int i = 2; i < 5; ++i)
        read.switches[i] = image[18 + i] != 0;
    return AIStdOppProcedure(read);
}
