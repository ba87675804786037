/*
 * Sorts the result of a ship's region query into lists by kind and by relation to the owner. Both
 * refreshes go through TakeNewPass, which compares the region's sweep count with one stored stamp;
 * the short-range refresh then picks the fighter or the capital ship rules. Since the stamp is
 * shared, whichever refresh comes first on a sweep uses it up, and the other leaves its lists
 * alone until the next sweep. QueryInto does the copying for all of them.
 */
#include "ai/sensing/AINearbyObjectsInterface.h"

#include "ai/AIPhysicalController.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/ObjectTypes.h"

namespace {

// The cast gives null for an owner that is no ship. The assertion reports that, and the callers
// still test the pointer before they use it.
Ship* OwnerShip(AIPhysicalController* controller) {
    auto* ship = dynamic_cast<Ship*>(controller->GetOwner());
    ASSERT_AS(ship, "dynamic_cast<const Ship*>(controller->GetOwner())");
    return ship;
}

// The squadron rule: the same superior and the same squadron id.
bool SameSquadron(const Ship* owner, const Ship* other) {
    // A squadron id counts only together with its superior: squadron 2 under superior 7 and
    // squadron 2 under superior 9 are not mates.
    return other->GetSuperiorId() == owner->GetSuperiorId() && other->GetSquadronId() == owner->GetSquadronId();
}

void Append(NearbyList& list, const NearbyInfo& entry) { list.AddToEnd(entry); }

} // namespace

// A stamp alone counts as content, even with six empty lists: without it a restored ship would
// query again on a sweep it had already used.
bool AINearbyObjectsInterface::IsEmpty() const {
    if (passStamp != 0)
        return false;
    for (const NearbyList& list : lists)
        if (list.GetSize() > 0)
            return false;
    return true;
}

void AINearbyObjectsInterface::Write(DataBuffer* buffer) const {
    buffer->Write(passStamp, 4);
    // The lists go out by index and Read fills them by the same index, so reordering ListIndex
    // changes what a saved list means.
    for (const NearbyList& list : lists)
        WriteNearbyList(buffer, list);
}

void AINearbyObjectsInterface::Read(DataBuffer* buffer) {
    uint32_t stamp = 0;
    buffer->Read(stamp);
    // Everything is read into locals first. If the fourth list throws, the three already read have
    // not touched the members, and the stamp is still the old one.
    NearbyList read[NUMBER_OF_LISTS] = {NearbyList(2), NearbyList(2), NearbyList(2),
                                        NearbyList(2), NearbyList(2), NearbyList(2)};
    for (NearbyList& list : read)
        ReadNearbyList(buffer, &list);
    passStamp = stamp;
    for (int i = 0; i < NUMBER_OF_LISTS; ++i)
        lists[i] = read[i];
}

bool AINearbyObjectsInterface::TakeNewPass(AIPhysicalController* controller) {
    PhysicalThing* owner = controller->GetPhysicalOwner();
    // The region sweeps on the first query after its sweep ran out: the
    // count is read after that sweep, so that the query that follows does
    // not start another pass.
    owner->EnsureRegionSwept();
    const uint32_t pass = TheCurrentUniverse().GetSpaceRegion(owner->GetSpaceRegionId()).GetDetectionCount();
    // The test is for a different count, not a higher one, so a count that has wrapped around or
    // started over still makes a new pass.
    if (pass == passStamp)
        return false;
    const int general = owner->GetGeneralType();
    ASSERT_AS(general == FIGHTER_GENERAL_TYPE || general == CAPITAL_GENERAL_TYPE || general == MISSILE_GENERAL_TYPE,
              "(controller->GetPhysicalOwner()->GetGeneralType() == FIGHTER_GENERAL_TYPE) || "
              "(controller->GetPhysicalOwner()->GetGeneralType() == CAPITAL_GENERAL_TYPE) || "
              "(controller->GetPhysicalOwner()->GetGeneralType() == MISSILE_GENERAL_TYPE)");
    // The stamp is taken before the lists are rebuilt, so a rebuild that finds nothing is not
    // tried again until the next sweep.
    passStamp = pass;
    return true;
}

void AINearbyObjectsInterface::Refresh(AIPhysicalController* controller) {
    if (!TakeNewPass(controller))
        return;
    // Missiles share the fighter rules; only a capital ship has its own range and sorting.
    if (controller->GetPhysicalOwner()->GetGeneralType() == CAPITAL_GENERAL_TYPE)
        RefreshCapitalShipLists(controller);
    else
        RefreshFighterLists(controller);
}

void AINearbyObjectsInterface::RefreshLongRange(AIPhysicalController* controller) {
    if (TakeNewPass(controller))
        FillLongRangeList(controller);
}

// Returns the number of entries copied, which is below the query's count if the found list is null
// or ends early.
unsigned AINearbyObjectsInterface::QueryInto(Ship* owner, double range, NearbyList* into) {
    NearbyList* found = nullptr;
    const unsigned count = owner->FindNearbyObjects(range, &found);
    // Emptied before the result is looked at, so an empty answer also clears the old entries.
    into->RemoveAll();
    // The region may answer from a wider query of this sweep: only the
    // first count entries lie within the range.
    unsigned taken = 0;
    // Index 0 marks the end of a list. With a count of 3 and ten entries found, the first three
    // are copied, which are the nearest.
    if (found)
        for (uint16_t i = found->GetFirst(); i != 0 && taken < count; i = found->GetNext(i), ++taken)
            into->AddToEnd(found->GetItem(i));
    return taken;
}

void AINearbyObjectsInterface::RefreshFighterLists(AIPhysicalController* controller) {
    Ship* owner = OwnerShip(controller);
    const double range = owner ? owner->GetMaxSpeed() * SENSING_RANGE_FACTOR : 0.0;
    // Covers indices 0 to 4, so the long-range list at index 5 survives a short-range refresh.
    for (int i = ALL_NEARBY; i <= CONTACTS_B; ++i)
        lists[i].RemoveAll();
    NearbyList& all = lists[ALL_NEARBY];
    if (!owner || QueryInto(owner, range, &all) == 0)
        return;
    const ObjId target = controller->GetCurrentTarget();
    PlayerUniverse& universe = TheCurrentUniverse();
    for (uint16_t i = all.GetFirst(), next = 0; i != 0; i = next) {
        // The successor is fetched first because the entry at i may be removed below.
        next = all.GetNext(i);
        const NearbyInfo entry = all.GetItem(i);
        LocationThing* other = nullptr;
        if (!universe.GetPointer(entry.id, &other) || !other) {
            all.Remove(i);
            continue;
        }
        // The order of the tests decides: a squadron mate that is also the target is still listed
        // as a mate, while any other target stays in ALL_NEARBY alone.
        switch (other->GetDefinitionClass()) {
        case SHIP_GENERIC_TYPE: {
            auto* ship = dynamic_cast<Ship*>(other);
            ASSERT_AS(ship, "dynamic_cast<const Ship*>(otherThing)");
            if (ship && SameSquadron(owner, ship))
                Append(lists[SQUADRON_MATES], entry);
            else if (entry.id == target)
                ;
            else if (IsContactC(ship))
                Append(lists[CONTACTS_B], entry);
            else if (IsContactA(ship) || IsContactB(ship))
                Append(lists[CONTACTS_A], entry);
            else
                Append(lists[OTHERS_NEARBY], entry);
            break;
        }
        case WEAPON_GENERIC_TYPE:
        case PLANET_GENERIC_TYPE:
        case EXPLOSION_GENERIC_TYPE:
            // Removed from ALL_NEARBY too, so its readers meet no weapons, planets or explosions.
            all.Remove(i);
            break;
        default:
            Append(lists[OTHERS_NEARBY], entry);
            break;
        }
    }
}

void AINearbyObjectsInterface::RefreshCapitalShipLists(AIPhysicalController* controller) {
    Ship* owner = OwnerShip(controller);
    // The radius widens the range for large hulls: a maximum speed of 2 and a radius of 300 give
    // 3200 + 300 = 3500.
    const double range = owner ? owner->GetMaxSpeed() * SENSING_RANGE_FACTOR + owner->GetScaledRadius() : 0.0;
    for (int i = ALL_NEARBY; i <= CONTACTS_B; ++i)
        lists[i].RemoveAll();
    NearbyList& all = lists[ALL_NEARBY];
    if (!owner || QueryInto(owner, range, &all) == 0)
        return;
    const ObjId target = controller->GetCurrentTarget();
    PlayerUniverse& universe = TheCurrentUniverse();
    for (uint16_t i = all.GetFirst(), next = 0; i != 0; i = next) {
        next = all.GetNext(i);
        const NearbyInfo entry = all.GetItem(i);
        LocationThing* other = nullptr;
        if (!universe.GetPointer(entry.id, &other) || !other) {
            all.Remove(i);
            continue;
        }
        const int generic = other->GetDefinitionClass();
        const int general = other->GetGeneralType();
        // Fighters and utility ships fail this test and are removed by the ship case of the switch
        // below, even when they belong to the owner's squadron.
        if (generic == SHIP_GENERIC_TYPE && general != FIGHTER_GENERAL_TYPE && general != UTILITY_SHIP_GENERAL_TYPE) {
            auto* ship = dynamic_cast<Ship*>(other);
            ASSERT_AS(ship, "dynamic_cast<const Ship*>(otherThing)");
            if (ship && SameSquadron(owner, ship))
                Append(lists[SQUADRON_MATES], entry);
            else if (entry.id == target)
                ;
            else if (IsContactA(ship) || IsContactB(ship))
                Append(lists[CONTACTS_A], entry);
            else
                Append(lists[OTHERS_NEARBY], entry);
            continue;
        }
        switch (generic) {
        case SHIP_GENERIC_TYPE:
        case WEAPON_GENERIC_TYPE:
        // Stations are dropped here, whereas the fighter rules keep them among the others.
        case STATION_GENERIC_TYPE:
        case PLANET_GENERIC_TYPE:
        case EXPLOSION_GENERIC_TYPE:
            all.Remove(i);
            break;
        default:
            Append(lists[OTHERS_NEARBY], entry);
            break;
        }
    }
}

void AINearbyObjectsInterface::FillLongRangeList(AIPhysicalController* controller) {
    Ship* owner = OwnerShip(controller);
    if (!owner)
        return;
    // The long-range entries are neither sorted nor weeded, so a reader has to look up each id and
    // check its kind itself.
    if (QueryInto(owner, LONG_RANGE, &lists[LONG_RANGE_LIST]) == 0)
        Trace(TRACE_AI, "ReLongRangeLsts->There is nothing within %lf", LONG_RANGE);
}
