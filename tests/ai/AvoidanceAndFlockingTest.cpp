// Collision avoidance, squadron flocking and formation steering over the
// test pilot's fake nearby lists: a fighter-typed ship at the origin, of
// scaled radius R, with obstacles and mates placed in units of R.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/CollisionModel.h"
#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"
#include "world/CollisionType.h"

namespace {

// A behaviour with a formation slot the test sets, which also records the
// formation orders it was sent into.
class FormationProbe : public ProbeBehavior {
public:
    using ProbeBehavior::ProbeBehavior;
    // Without a slot the output is left untouched, so a caller may use it only after a true
    // answer.
    bool FormationSlotPosition(Vector3d<double>* slotPosition) override {
        if (!hasSlot)
            return false;
        *slotPosition = slot;
        return true;
    }
    bool hasSlot = false;
    Vector3d<double> slot{0, 0, 0};
};

// Replaces the three formation orders with stubs that note their own name and spend none of the
// budget. A test can then see which order was chosen without depending on the steering it would
// compute.
class RecordingProbe : public FormationProbe {
public:
    using FormationProbe::FormationProbe;
// The name is turned into a string as well as a method, so the expected strings in the test's
// table must match the method names exactly.
#define RECORDED(name)                                                                                          \
    double name(Vector3d<double>*, double* accumulatedLength, AIPhysicalController*) override {                \
        asked.push_back(#name);                                                                                \
        return *accumulatedLength;                                                                             \
    }
    RECORDED(FormationLeaderSteering)
    RECORDED(FormationPatternOneSteering)
    RECORDED(FormationPatternSteering)
#undef RECORDED
    std::vector<std::string> asked;
};

class AvoidanceAndFlockingTest : public BehaviorWorld {
protected:
    static constexpr int WALL_TYPE = 70;

    // The order matters: the fighter type is set before the ship is made from it, the wall's
    // collision model is registered before the wall is prepared, and R can be read only once the
    // ship exists.
    AvoidanceAndFlockingTest() {
        def.generalType = FIGHTER_GENERAL_TYPE;
        wall.objectClass = TRANSPORT_SHIP_CLASS;
        wall.genericType = SHIP_GENERIC_TYPE;
        wall.generalType = CAPITAL_GENERAL_TYPE;
        // This and hasCollisionModel set the wall apart from the ships made by At, which are met
        // as spheres; a wall is tested against its box.
        wall.collisionType = POLYGON_COLLISION;
        wall.size = 40.0;
        wall.baseMaxSpeed = 1.0;
        wall.baseMaxAcceleration = 1.0;
        wall.mass = 50.0;
        wall.damagePoints = 200.0;
        wall.aiControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
        wall.hasCollisionModel = true;
        ObjectDatabaseTestAccess::SetCollisionModel(WALL_TYPE, &wallModel);
        wall.Prepare();
        ship = MakeShip(V(0, 0, 0));
        pilot = PilotOf(ship);
        R = ship->GetScaledRadius();
    }
    // The universes go first, while the model that their walls were built with is still
    // registered. The database was given the address of a member, so its entry is cleared here,
    // before the members themselves are destroyed.
    ~AvoidanceAndFlockingTest() override {
        game.world().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    std::unique_ptr<FormationProbe> Probe(double throttle = 0.5) {
        AITestBehaviorData data(throttle, nullptr);
        return std::make_unique<FormationProbe>(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data);
    }
    // A thing at rest, in units of R.
    Ship* At(double x, double y, double z) {
        Ship* thing = MakeShip(V(x, y, z) * R);
        thing->SetLinearVelocity(V(0, 0, 0));
        return thing;
    }
    // Replaces the whole list. Each entry gets the same 0.0 beside its id, so entries differ only
    // by id and position in the list, and that position is what the case with equal hits depends
    // on.
    static void Fill(NearbyList* list, const std::vector<ObjId>& ids) {
        list->RemoveAll();
        for (const ObjId& id : ids)
            list->AddToEnd(NearbyInfo(id, 0.0));
    }
    // One component offered to an empty budget: the steering it leaves.
    V Offer(AIBehaviorBaseNav& probe, AIBehaviorBaseNav::Component component, double* used) {
        // Steering and budget start from zero for each call, so the result is the work of this one
        // component. The component must also return the same length that it stored through the
        // pointer.
        V steering(0, 0, 0);
        *used = 0.0;
        const double answered = (probe.*component)(&steering, used, pilot);
        EXPECT_EQ(*used, answered);
        return steering;
    }

    PilotedShipDefinition wall{WALL_TYPE, 521001};
    CollisionModel wallModel{Vector3d<double>(0.5, 0.5, 0.5)};
    Ship* ship = nullptr;
    TestPilot* pilot = nullptr;
    double R = 0.0;
};

TEST_F(AvoidanceAndFlockingTest, TheProbeAnswersTheNearestObstacleAheadOnly) {
    ASSERT_GT(R, 0.0);
    auto probe = Probe();
    // Flying +z at 1 of a maximum 10: the look-ahead is 14 R.
    ASSERT_NEAR(14 * R, [&] {
        // The range depends on the speed, so the velocity has to be set before the range is asked
        // for.
        ship->SetLinearVelocity(V(0, 0, 1));
        return probe->AvoidanceRange(pilot);
    }(), 1e-9);
    const double r3 = std::sqrt(3.0);
    // Ship and obstacle both have radius R, so the flight line is tested against a sphere of 2 R.
    // With the centre at (1, 0, 5) the hit is at z = 5 - sqrt(4 - 1), about 3.27, and the strength
    // is 1 - 3.27 / 14, about 0.77. The surface normal there is (-1, 0, -r3) / 2; taking its share
    // out of the forward direction and scaling to unit length gives the expected (-r3 / 2, 0,
    // 0.5).
    const double slide = 1.0 - (5.0 - r3) / 14.0;
    struct Obstacle {
        double x, y, z;
    };
    // The distances are chosen around the 2 R sphere and the 14 R range. At rest, 1 R is inside
    // and 3 R is outside; a centre at 20 R would be hit at 18 R, too far. Head-on, the normal is
    // parallel to the flight, so nothing is left to slide along.
    struct Case {
        const char* name;
        double speed;
        std::vector<Obstacle> obstacles; // in list order
        bool vanishedFirst;
        V steering;
    } cases[] = {
        {"no obstacle", 1, {}, false, V(0, 0, 0)},
        {"centre behind, ship inside: ignored", 1, {{0, 0, -1}}, false, V(0, 0, 0)},
        {"at rest inside: pushed straight out, whole budget", 0, {{1, 0, 0}}, false, V(-1, 0, 0)},
        {"at rest outside every sphere: nothing", 0, {{3, 0, 0}}, false, V(0, 0, 0)},
        {"head-on at the centre: the slide is zero", 1, {{0, 0, 5}}, false, V(0, 0, 0)},
        {"off-centre: slides along the surface", 1, {{1, 0, 5}}, false, V(-r3 / 2, 0, 0.5) * slide},
        {"beyond the look-ahead: nothing", 1, {{0, 0, 20}}, false, V(0, 0, 0)},
        {"the nearer of two", 1, {{-1, 0, 9}, {1, 0, 5}}, false, V(-r3 / 2, 0, 0.5) * slide},
        {"equal hits: the earlier entry", 1, {{-1, 0, 5}, {1, 0, 5}}, false, V(r3 / 2, 0, 0.5) * slide},
        {"a vanished entry is skipped", 1, {{1, 0, 5}}, true, V(-r3 / 2, 0, 0.5) * slide},
    };
    for (const Case& c : cases) {
        std::vector<ObjId> ids;
        // The id is kept after its ship is destroyed, so the list starts with an entry that leads
        // nowhere. It stood at 4 R, nearer than the live obstacle, so answering it would give a
        // stronger push than the expected one.
        if (c.vanishedFirst) {
            ids.push_back(At(1, 0, 4)->GetId());
            TheCurrentUniverse().DestroyObject(ids.back());
        }
        std::vector<Ship*> made;
        for (const Obstacle& o : c.obstacles) {
            made.push_back(At(o.x, o.y, o.z));
            ids.push_back(made.back()->GetId());
        }
        ship->SetLinearVelocity(V(0, 0, c.speed));
        // The two sphere probes read their own lists; the look-ahead probe
        // tests these box-colliding ships by their spheres too.
        const struct {
            const char* list;
            AIBehaviorBaseNav::Component component;
            NearbyList* filled;
        } probes[] = {
            {"others", &AIBehaviorBaseNav::AvoidCollisions, &pilot->othersNearby},
            {"others, ahead", &AIBehaviorBaseNav::AvoidCollisionsAhead, &pilot->othersNearby},
            {"all", &AIBehaviorBaseNav::AvoidNearbyObjects, &pilot->allNearby},
        };
        // Both lists are emptied before one is filled, so a component that read the wrong list
        // would find nothing and miss the expected steering.
        for (const auto& p : probes) {
            Fill(&pilot->allNearby, {});
            Fill(&pilot->othersNearby, {});
            Fill(p.filled, ids);
            double used = 0.0;
            const V steering = Offer(*probe, p.component, &used);
            EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-9) << c.name << " / " << p.list;
            EXPECT_NEAR(c.steering.Length(), used, 1e-9) << c.name << " / " << p.list;
        }
        // The others list is not the all list.
        Fill(&pilot->othersNearby, {});
        // The reverse check: with obstacles in the all list alone, AvoidCollisions must leave the
        // steering at exactly zero.
        Fill(&pilot->allNearby, ids);
        double used = 0.0;
        EXPECT_EQ(V(0, 0, 0), Offer(*probe, &AIBehaviorBaseNav::AvoidCollisions, &used)) << c.name;
        Fill(&pilot->allNearby, {});
        // The ships are removed after each case so that they do not pile up in the world and
        // overlap those of the next one.
        for (Ship* thing : made)
            TheCurrentUniverse().DestroyObject(thing->GetId());
    }
}

TEST_F(AvoidanceAndFlockingTest, ALookAheadHitOnACollisionModelIsAnsweredAlongItsSurface) {
    auto probe = Probe();
    ship->SetLinearVelocity(V(0, 0, 1));
    const double range = probe->AvoidanceRange(pilot);
    // A wall of the model-tested type where the test puts it, at rest.
    auto makeWall = [&](const V& centre) {
        ShipInitialState state;
        state.exactType = WALL_TYPE;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = REGION;
        state.addToUniverse = 1;
        state.transform.SetTranslation(centre);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        // The id is taken from the action before it runs, and is then used to find the ship that
        // the run has put into the universe.
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        action->Run(&game.Universe(0));
        Ship* made = nullptr;
        game.Universe(0).GetTypedPointer(id, &made);
        return made;
    };
    // A throwaway wall, placed far off, is made only to learn the radius, since the case table
    // needs the size of the box before the real walls can be placed.
    Ship* sizing = makeWall(V(0, -1000, 0));
    ASSERT_NE(nullptr, sizing);
    // The box model: half-extents of half the wall's radius.
    const double half = 0.5 * sizing->GetRadius();
    // The second case needs this. Its box begins 2 R to the side of the flight line, while the
    // sphere, of radius 2 * half plus the ship's R, reaches the line only if R is less than half.
    ASSERT_LT(R, half);
    TheCurrentUniverse().DestroyObject(sizing->GetId());
    // At this speed the range is 14 R, so a face at 10 R gives a push of 1 - 10 / 14, about 0.29.
    // In the last case the face is R past the range although the wall's sphere would be met inside
    // it, so a sphere test would wrongly answer.
    struct Case {
        const char* name;
        V wallCentre;
        V steering;
    } cases[] = {
        // Its sphere would be met R + half nearer.
        {"the face 10 R ahead: straight back, by the face's distance", V(0, 0, 10 * R + half),
         V(0, 0, -1) * (1.0 - 10 * R / range)},
        {"the sphere crosses the flight line, the box does not: nothing", V(half + 2 * R, 0, 10 * R),
         V(0, 0, 0)},
        {"the face beyond the look-ahead: nothing", V(0, 0, range + half + R), V(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Ship* wallShip = makeWall(c.wallCentre);
        ASSERT_NE(nullptr, wallShip) << c.name;
        // One wall at a time is listed, and it is both unlisted and destroyed before the next
        // case.
        Fill(&pilot->othersNearby, {wallShip->GetId()});
        double used = 0.0;
        const V steering = Offer(*probe, &AIBehaviorBaseNav::AvoidCollisionsAhead, &used);
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-6) << c.name;
        Fill(&pilot->othersNearby, {});
        TheCurrentUniverse().DestroyObject(wallShip->GetId());
    }
}

TEST_F(AvoidanceAndFlockingTest, SeparationCohesionAndAlignmentFollowTheirWeights) {
    using C = AIBehaviorBaseNav;
    struct Mate {
        double x, y, z;
        V velocity;
    };
    // Separation fits a push of 1 - gap / 5 R, the gap being the distance less both radii: 4.5 R
    // leaves 2.5 R and gives 0.5, 8 R leaves 6 R and gives nothing, and 1 R overlaps for 1.2,
    // capped to 1. Alignment gives 0.05 for each own speed of difference up to 0.1, so a ratio of
    // 3 yields 0.1 and not 0.15. At rest there is no own speed to divide by, and the mean velocity
    // is used directly.
    struct Case {
        const char* name;
        C::Component component;
        V ownVelocity;
        std::vector<Mate> mates;
        bool leaderFar; // a leader at 100 R ahead, not in the mate list
        V steering;
    } cases[] = {
        {"separation: equal gaps on opposite sides cancel", &C::KeepSeparation, V(0, 0, 0),
         {{4, 0, 0, V()}, {-4, 0, 0, V()}}, false, V(0, 0, 0)},
        {"separation: overlap weighs above 1, capped to unit", &C::KeepSeparation, V(0, 0, 0),
         {{1, 0, 0, V()}}, false, V(-1, 0, 0)},
        {"separation: half the range, half the push", &C::KeepSeparation, V(0, 0, 0),
         {{0, 0, 4.5, V()}}, false, V(0, 0, -0.5)},
        {"separation: beyond the range, nothing", &C::KeepSeparation, V(0, 0, 0), {{0, 0, 8, V()}}, false,
         V(0, 0, 0)},
        {"cohesion: only a distant leader, the full pull", &C::CohereWithSquadron, V(0, 0, 0), {}, true,
         V(0, 0, 0.1)},
        {"cohesion: the centre at half the range", &C::CohereWithSquadron, V(0, 0, 0), {{0, 0, 12.5, V()}},
         false, V(0, 0, 0.025)},
        {"cohesion: a mate on the ship's own position is ignored", &C::CohereWithSquadron, V(0, 0, 0),
         {{0, 0, 0, V()}}, false, V(0, 0, 0)},
        {"alignment: at rest, the mean velocity as it is", &C::AlignWithSquadron, V(0, 0, 0),
         {{0, 0, 10, V(0, 0, 1)}}, false, V(0, 0, 0.05)},
        {"alignment: three own speeds apart, unit times 0.1", &C::AlignWithSquadron, V(0, 0, 2),
         {{0, 0, 10, V(6, 0, 2)}}, false, V(0.1, 0, 0)},
        {"alignment: one own speed apart, 0.05", &C::AlignWithSquadron, V(0, 0, 2), {{0, 0, 10, V(2, 0, 2)}},
         false, V(0.05, 0, 0)},
        {"alignment: nobody to align with", &C::AlignWithSquadron, V(0, 0, 2), {}, false, V(0, 0, 0)},
    };
    auto probe = Probe();
    for (const Case& c : cases) {
        std::vector<ObjId> ids;
        std::vector<Ship*> made;
        for (const Mate& m : c.mates) {
            made.push_back(At(m.x, m.y, m.z));
            made.back()->SetLinearVelocity(m.velocity);
            ids.push_back(made.back()->GetId());
        }
        Fill(&pilot->squadronMates, ids);
        if (c.leaderFar) {
            made.push_back(At(0, 0, 100));
            // The leader is known to the pilot by id alone and stays out of the mate list, so any
            // pull in this case comes from the leader.
            pilot->leaderId = made.back()->GetId();
        }
        ship->SetLinearVelocity(c.ownVelocity);
        double used = 0.0;
        const V steering = Offer(*probe, c.component, &used);
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-9) << c.name;
        EXPECT_NEAR(c.steering.Length(), used, 1e-9) << c.name;
        // The leader's id is cleared before its ship is destroyed; left set, it would carry over
        // into the cases that expect no leader.
        pilot->leaderId = ObjId();
        Fill(&pilot->squadronMates, {});
        for (Ship* thing : made)
            TheCurrentUniverse().DestroyObject(thing->GetId());
    }
}

TEST_F(AvoidanceAndFlockingTest, TheFormationPatternChoosesTheWingmansOrders) {
    struct Case {
        const char* name;
        bool leads;
        int type; // -1: none
        const char* asked;
    } cases[] = {
        {"the leader, in any pattern", true, 5, "FormationLeaderSteering"},
        {"the leader, without a pattern", true, -1, "FormationLeaderSteering"},
        {"no pattern: nothing", false, -1, ""},
        {"pattern 0: nothing", false, 0, ""},
        {"pattern 1: flocking", false, 1, "FormationPatternOneSteering"},
        {"pattern 5: the slot", false, 5, "FormationPatternSteering"},
        {"pattern 12: the slot", false, 12, "FormationPatternSteering"},
    };
    for (const Case& c : cases) {
        AITestBehaviorData data(0.5, nullptr);
        RecordingProbe probe(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data);
        pilot->leads = c.leads;
        pilot->formationType = c.type;
        V steering(0, 0, 0);
        double used = 0.0;
        probe.ComposeFormationPattern(&steering, &used, pilot);
        // An empty record is read as an empty string, which is how the table writes that no order
        // was given.
        EXPECT_EQ(c.asked, probe.asked.empty() ? std::string() : probe.asked.front()) << c.name;
        EXPECT_LE(probe.asked.size(), 1u) << c.name;
        // The slot order hands the leader to the leader's orders too.
        probe.asked.clear();
        // The stub notes the call when the pilot leads. A wingman has no slot in this probe, so
        // its slot order ends without asking for anything, and the record stays empty.
        probe.FollowFormationSlot(&steering, &used, pilot);
        EXPECT_EQ(c.leads, !probe.asked.empty()) << c.name;
    }
    AITestBehaviorData data(0.5, nullptr);
    RecordingProbe probe(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data);
    pilot->leads = false;
    // Pattern 12 is accepted in the table above, so 13 is the first value past the upper limit.
    // The assertion must come before any order is given.
    pilot->formationType = 13;
    V steering(0, 0, 0);
    double used = 0.0;
    EXPECT_ASSERTION(probe.ComposeFormationPattern(&steering, &used, pilot),
                     "(flightPatternType>AI_INVALID_FORMATION_TYPE) && "
                     "(flightPatternType<AI_NUMBER_OF_FORMATION_TYPES)");
    EXPECT_TRUE(probe.asked.empty());
    pilot->formationType = -1;
}

TEST_F(AvoidanceAndFlockingTest, AWingmanHoldsItsSlotWithAFifthOfTheBudget) {
    // The ship is at the origin, so the slot's position is also its offset. The steering follows
    // that offset less one cycle of travel, scaled to length 0.2: a slot at 10 with a velocity of
    // 20 leaves -10, hence a push backward. These slots are in plain units, not in R.
    struct Case {
        const char* name;
        bool hasSlot;
        V slot;
        V velocity;
        V steering;
    } cases[] = {
        {"no slot: nothing", false, V(0, 0, 0), V(0, 0, 1), V(0, 0, 0)},
        {"one cycle short of the slot: zero", true, V(3, 0, 4), V(3, 0, 4), V(0, 0, 0)},
        {"a far slot: 0.2 toward it", true, V(0, 100, 0), V(0, 0, 0), V(0, 0.2, 0)},
        {"past the drift: 0.2 against it", true, V(0, 0, 10), V(0, 0, 20), V(0, 0, -0.2)},
    };
    auto probe = Probe();
    for (const Case& c : cases) {
        probe->hasSlot = c.hasSlot;
        probe->slot = c.slot;
        ship->SetLinearVelocity(c.velocity);
        double used = 0.0;
        const V steering = Offer(*probe, &AIBehaviorBaseNav::FollowFormationSlot, &used);
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-9) << c.name;
        EXPECT_NEAR(c.steering.Length(), used, 1e-9) << c.name;
    }
}

TEST_F(AvoidanceAndFlockingTest, AWingmanWithoutASlotStillKeepsApartAlignsAndCruises) {
    // Pattern 5, no slot: separation from a mate half a range ahead,
    // alignment with its velocity, and the cruise at 0.4 x throttle; the
    // probe's final hook adds nothing.
    ProbeBehavior::scripted = {V(0, 0, 0)};
    auto probe = Probe(0.5);
    pilot->formationType = 5;
    Ship* mate = At(0, 0, 4.5);
    mate->SetLinearVelocity(V(1, 0, 0));
    Fill(&pilot->squadronMates, {mate->GetId()});
    ship->SetLinearVelocity(V(0, 0, 0));
    const V steering = probe->FormationSteering(pilot);
    // The three parts come to (0.05, 0, -0.3). Their lengths add up to 0.75, less than a whole
    // budget, so none of them is cut short. The mate's distance and velocity give the same 0.5 and
    // 0.05 as in the separation and alignment cases.
    EXPECT_NEAR(0.0, (steering - (V(0, 0, -0.5) + V(0.05, 0, 0) + V(0, 0, 0.2))).Length(), 1e-9);
    // A wingman with no pattern gets no formation steering at all.
    pilot->formationType = -1;
    EXPECT_EQ(V(0, 0, 0), probe->FormationSteering(pilot));
    Fill(&pilot->squadronMates, {});
}

} // namespace

namespace {

TEST_F(AvoidanceAndFlockingTest, TheCruiseIsWorldForwardEvenForAShipFacingBack) {
    // Two axes are reversed, not one: this is a half turn about y and keeps the matrix a rotation,
    // where flipping z alone would make it a mirror image.
    QevDoubleMatrix back;
    back.XAxis() = V(-1, 0, 0);
    back.YAxis() = V(0, 1, 0);
    back.ZAxis() = V(0, 0, -1);
    Ship* turned = MakeShip(V(0, 0, 50 * R), &back);
    // Confirms that the ship really faces backward; otherwise the check on the cruise direction
    // would prove nothing.
    ASSERT_NEAR(-1.0, turned->GetTransform().ZAxis().z, 1e-12);
    auto probe = Probe(0.5);
    V steering(0, 0, 0);
    double used = 0.0;
    probe->CruiseForward(&steering, &used, PilotOf(turned));
    // Against the ship's heading: the helm turns it about.
    EXPECT_NEAR(0.0, (steering - V(0, 0, 0.2)).Length(), 1e-12);
    // The steering of 0.2 along +z, which is 0.4 times the throttle of 0.5, gives about -0.2
    // against the reversed heading.
    EXPECT_LT(steering.Dot(turned->GetTransform().ZAxis()), 0.0);
}

} // namespace
