/*
 * Builds events and hands them to responders. Each constructor starts from zeroed data and fills
 * in just its own union member. Send enters through the virtual Respond, which a subclass may
 * override, while Deliver goes straight to HandleEvent.
 */
#include "ui/core/AppEvent.h"

#include "foundation/Assert.h"

namespace {
AppEvent::Data NoData() {
    AppEvent::Data d;
    // Clears all eight bytes, since IsPress reads bytes[0] whichever member was written.
    std::memset(&d, 0, sizeof d);
    return d;
}
} // namespace

AppEvent::AppEvent()
    : kind(APPEVENT_KIND_APPLICATION), type(-1), data(NoData()), modifiers{}, time(0), state(APPEVENT_TO_OWNER) {}

AppEvent::AppEvent(int type, int state, int value)
    : kind(APPEVENT_KIND_APPLICATION), type(type), data(NoData()), modifiers{}, time(0), state(state) {
    // On a little-endian machine 256 leaves bytes[0] zero, so IsPress would say false.
    data.asInt = value;
}

// A plain literal such as 1 is an int and picks the constructor above.
AppEvent::AppEvent(int type, int state, uint8_t value)
    : kind(APPEVENT_KIND_APPLICATION), type(type), data(NoData()), modifiers{}, time(0), state(state) {
    data.bytes[0] = value;
}

AppEvent::AppEvent(int type, int state, int data1, int data2)
    : kind(APPEVENT_KIND_APPLICATION), type(type), data(NoData()), modifiers{}, time(0), state(state) {
    data.ints[0] = data1;
    data.ints[1] = data2;
}

AppEvent::AppEvent(int type, int state, void* pointer)
    : kind(APPEVENT_KIND_APPLICATION), type(type), data(NoData()), modifiers{}, time(0), state(state) {
    data.asPointer = pointer;
}

// Here type holds an input number, so receivers must check kind first.
AppEvent::AppEvent(int gie, int state, const GenericInputEvent::Value& value, const KeyModifiers& mods)
    : kind(APPEVENT_KIND_GENERIC_INPUT), type(gie), data(NoData()), modifiers(mods), time(0), state(state) {
    data.value = value;
}

void AppResponder::Send(AppResponder* recepient, AppEvent* event) {
    ASSERT(recepient);
    ASSERT(event);
    recepient->Respond(event);
}

void AppResponder::Deliver(AppResponder* recepient, AppEvent* event) {
    ASSERT(recepient);
    ASSERT(event);
    recepient->HandleEvent(event);
}
