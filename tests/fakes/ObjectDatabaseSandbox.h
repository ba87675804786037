#pragma once
// Tests register prototypes and definitions of their own. While a sandbox
// lives, every registry of the object database starts empty; when it ends,
// the program's own registrations are back.
#include <memory>

class AIStrategy;
class AITask;
class BaseController;
class CollisionModel;

enum class Registry { Classes, Definitions, Actions, Controllers, Strategies, Tasks, UpdateObjects, WeaponClasses,
                      WeaponDefinitions };

class ObjectDatabaseTestAccess {
public:
    ObjectDatabaseTestAccess();
    ~ObjectDatabaseTestAccess();
    ObjectDatabaseTestAccess(const ObjectDatabaseTestAccess&) = delete;
    ObjectDatabaseTestAccess& operator=(const ObjectDatabaseTestAccess&) = delete;

    // The number of filled slots of a registry, and its number of slots.
    static int Filled(Registry registry);
    static int Slots(Registry registry);
    // Collision models of exact types and of fall-apart chunks, as loading
    // would enter them; the caller keeps them and takes them out again.
    static void SetCollisionModel(int type, CollisionModel* model);
    static int AddFallApartCollisionModel(CollisionModel* model);
    static void ClearCollisionModels();
    // Puts a prototype (or none) in a controller class's place and answers
    // the one that was there, for a test that flies the program's own ships
    // with a controller of its own.
    static BaseController* ReplaceController(int type, BaseController* proto);
    // The same for a strategy or task type's prototype.
    static AIStrategy* ReplaceStrategy(int type, AIStrategy* proto);
    static AITask* ReplaceTask(int type, AITask* proto);

private:
    struct Snapshot;
    std::unique_ptr<Snapshot> saved;
};

using ObjectDatabaseSandbox = ObjectDatabaseTestAccess;
