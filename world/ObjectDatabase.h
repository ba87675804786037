#pragma once
// The one place where every family of types created by number is registered
// and instantiated. Its registries are fixed tables of prototype (or
// definition) pointers, indexed by the family's type number and filled by the
// prototypes' own constructors during static initialisation. Its factories
// turn a type number plus a creation record or a buffer into a new object by
// calling the registered prototype; nothing here knows a concrete class.
//
// A number that is out of range or unregistered is a programming error when
// our own code asks (an assertion). Things and actions read from a peer's
// buffer are outside input: the Try... factories answer null for them, so the
// network layer can drop the message.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai/AIStrategy.h"
#include "ai/AITask.h"
#include "objects/UpdateObject.h"
#include "objects/Weapon.h"
#include "objects/controllers/BaseController.h"
#include "sim/ActionInfo.h"
#include "world/ObjId.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

class AbstractThing;
class MoveableThing;
class InitialState;
class ObjectDefinition;
class Action;
class InternalAction;
class SendableAction;
class AIStrategyData;
class AITaskData;
class UpdateObjectData;
class CollisionModel;
class DataBuffer;

// Where the database reads and writes its files: the settings' values at a
// start, a directory of their own in tests.
struct DatabaseFiles {
    std::string dataPath = "data";           // the definition files and the string tables
    std::string modelFiles = "mod";          // the backgrounds' lights files
    std::string collideDirectory = "collide"; // the collision models
    std::string fireFiles = "fires";          // the fire and explosion descriptions
    int modelLevel = 0;                       // 0: try the "k" collision models first
    bool readSwitchPoints = false;            // apply SwitchPoints.lod to the generated data

    static DatabaseFiles FromSettings();
};

class ObjectDatabase {
public:
    ObjectDatabase() = delete;

    // The largest record a definition file may hold.
    static constexpr unsigned READ_BUFFER_SIZE = 30720;

    // Loading (ObjectDatabaseLoad.cpp). LoadDatabase runs the generator, then
    // reads the definition files back with every size and checksum check,
    // loads the collision models and the region tables and prepares every
    // definition; any failure is fatal. ReleaseDatabase undoes it.
    static void LoadDatabase();
    static void LoadDatabase(const DatabaseFiles& files);
    static void ReleaseDatabase();
    static const char* GetDataPath();
    static const DatabaseFiles& GetDatabaseFiles() { return files; }
    // Where the generator and the loader find their files (LoadDatabase sets it).
    static void UseDatabaseFiles(const DatabaseFiles& databaseFiles) {
        files = databaseFiles;
        filesKnown = true;
    }
    // What the registries still lack, one line per registry ("definitions of
    // exact types 0-7, 9"); empty in the game, which registers every class.
    static std::vector<std::string> MissingRegistrations();
    // The definition of a definition id, or null.
    static ObjectDefinition* FindDefinitionById(int definitionId);
    // A fall-apart chunk's collision model, loaded from the named file;
    // answers its index.
    static int AddFallApartCollisionModel(const char* collisionName);

    // The generator (DefinitionGenerator.cpp): fills the definitions and the
    // region records in code and writes objects.def, weapons.def and
    // region.def. A file that is read-only on purpose (or lies in a
    // read-only directory) is kept as it is and its data is not generated;
    // any other failure to write is fatal.
    static void WriteDefinitionFiles();
    static void BuildObjectDefinitions();
    static void WriteWeaponDefinitions();
    static void WriteSpaceRegionDefinitions();

    // Space regions, beacons and hyperspace distances (ObjectDatabaseRegions.cpp).
    static SpaceRegionDefinition& GetSpaceRegionDefinition(int id);
    static HyperspaceBeaconDefinition& GetHyperspaceBeaconDefinition(int id);
    static const TravelDistanceTable& TravelDistances() { return travelDistance; }
    static void SetRegionBeaconId(int regionId, ObjId id);
    static ObjId GetRegionBeaconId(int regionId);
    // The region a beacon marks; -1 when the id names nothing of the current universe.
    static int GetBeaconRegion(const ObjId& beaconId);
    static void SetRegionJumpGateId(int regionId, ObjId id);
    // Appends every region from `from` to `to`, both included, to the route;
    // false (and nothing appended) when they are the same region.
    static bool FindHyperspaceRoute(int from, int to, std::vector<int>* route, std::vector<int>* hotspots = nullptr);
    // Replaces the generated level-of-detail switch points with those of
    // SwitchPoints.lod when the setting asks for it.
    static void ReadSwitchPoints();

    // Registration, from the prototypes' and definitions' constructors.
    static void RegisterClass(int type, AbstractThing* obj);
    static void RegisterDefinition(int type, ObjectDefinition* def);
    static void RegisterAction(int type, Action* action);
    static void RegisterBaseControllerClass(int type, BaseController* proto);
    static void RegisterAIStrategy(int type, AIStrategy* proto);
    static void RegisterAITask(int type, AITask* proto);
    static void RegisterUpdateObject(int type, UpdateObject* obj);
    static void RegisterWeaponClass(int type, Weapon* weapon);
    static void RegisterWeaponDefinition(int type, WeaponDefinition* weaponDef);

    // Look-ups.
    static ObjectDefinition* GetObjectDefinition(int type);
    static WeaponDefinition* GetWeaponDefinition(int type);
    // The definition of an exact type (a number that may come from outside),
    // null when there is none.
    static ObjectDefinition* FindObjectDefinition(int type);
    static CollisionModel* GetCollisionModel(int type);
    static CollisionModel* GetFallApartCollisionModel(int index);
    static int GetModelGroup(int exactType);
    // The display name of an exact type, from the object names table.
    static const char* GetObjectName(int exactType);
    // The display name of one sub-type of a physical type: the type's own
    // name where it has a single sub-type.
    static const char* GetObjectSubTypeName(int exactType, int subType);
    // The same, or null where the type, its sub-type or the name is unknown:
    // for readers of what another thread reported.
    static const char* FindObjectSubTypeName(int exactType, int subType);
    // Whether the string tables name the exact type.
    static bool HasObjectName(int exactType);
    // The next viewer record of a buffer: a 4-byte kind, then a record of 376
    // bytes (kinds 1 and 2) or 368 bytes; answers the record's bytes.
    static const void* ReadViewerRecord(DataBuffer* buffer);
    // The unsigned sum of count bytes, wrapping in 32 bits.
    static uint32_t DataChecksum(const void* bytes, unsigned count);

    // Things and initial states.
    static AbstractThing* CreateClassInstance(int type, const InitialState* state);
    static MoveableThing* CreateMoveableInstance(int type, const InitialState* state);
    static AbstractThing* ReadClassInstance(DataBuffer* buffer);
    static MoveableThing* ReadMoveableInstance(DataBuffer* buffer);
    static AbstractThing* TryReadClassInstance(DataBuffer* buffer);
    static InitialState* CreateInitialState(int exactType);
    // Whether an exact type (a number that may come from outside) has a
    // definition whose class has a prototype.
    static bool HasClassFor(int exactType);
    static InitialState* ReadInitialState(int exactType, DataBuffer* buffer);
    static InitialState* CreateInitialStateOf(const AbstractThing* thing);

    // Actions.
    static Action* CreateAction(int type, const ActionInfo& info);
    static SendableAction* CreateSendableAction(int type, const ActionInfo& info);
    static SendableAction* CreateSendableAction(int type, DataBuffer* buffer);
    static SendableAction* TryCreateSendableAction(int type, DataBuffer* buffer);
    // An internal action read back from a saved game; null for a type that
    // has no prototype or is never saved.
    static InternalAction* TryReadSavedInternalAction(int type, DataBuffer* buffer);

    // Controllers, AI, update objects and weapons.
    static void CreateController(int type, AbstractThing* owner);
    // Whether a controller class has a prototype (a number from outside).
    static bool HasControllerClass(int type);
    static BaseController* ReadController(int type, AbstractThing* owner, DataBuffer* buffer);
    static AIStrategy* CreateStrategy(int type, const AIStrategyData* data);
    static AIStrategy* ReadStrategy(int type, DataBuffer* buffer);
    static AITask* CreateTask(int type, const AITaskData* data);
    static AITask* ReadTask(int type, DataBuffer* buffer);
    // Whether a prototype serves the type (any number may be asked).
    static bool HasStrategy(int type);
    static bool HasTask(int type);
    static UpdateObject* CreateUpdateObject(int type, const UpdateObjectData& data);
    static UpdateObject* ReadUpdateObject(DataBuffer* buffer);
    static Weapon* CreateWeapon(AbstractThing* owner, int weaponType, int placementIndex);
    static Weapon* ReadWeapon(AbstractThing* owner, int weaponType, DataBuffer* buffer);
    // Whether a weapon type (a number from outside) has a definition whose
    // weapon class has a prototype.
    static bool HasWeaponClassFor(int weaponType);

private:
    friend class ObjectDatabaseTestAccess;

    static void ReadObjectDefinitions();
    static void ReadWeaponDefinitions();
    static void LoadCollisionModels();
    static void ReadSpaceRegionDefinitions();
    static void ReadHyperspaceBeaconDefinitions();
    static void ReadHyperspaceDistances();
    static void ScaleHyperspaceData();
    static void ScaleTravelDistances();
    static void PrepareDefinitions();
    // The path of a data file in the data directory.
    static std::string DataFile(const char* name);

    // The prototype that builds things of an exact type.
    static AbstractThing* PrototypeOfExactType(int exactType);

    static AbstractThing* registeredClasses[NUMBER_OF_CLASS_TYPES];
    static ObjectDefinition* objectDefinitions[NUMBER_OF_EXACT_TYPES];
    static Action* actionClasses[NUMBER_OF_ACTION_TYPES];
    static BaseController* baseControllerClasses[NUMBER_OF_CONTROLLER_CLASS_TYPES];
    static AIStrategy* aiStrategies[NUMBER_OF_AI_STRATEGY_TYPES];
    static AITask* aiTasks[NUMBER_OF_AI_TASK_TYPES];
    static UpdateObject* updateObjects[NUMBER_OF_UPDATE_OBJECT_TYPES];
    static Weapon* weaponClasses[NUMBER_OF_WEAPON_CLASS_TYPES];
    static WeaponDefinition* weaponDefinitions[NUMBER_OF_WEAPON_TYPES];
    static CollisionModel* collisionModels[NUMBER_OF_EXACT_TYPES];
    static std::vector<CollisionModel*> fallApartCollisionModels;

    static DatabaseFiles files;
    static bool filesKnown;
    static std::unordered_map<int, ObjectDefinition*> definitionsById;
    static SpaceRegionDefinition spaceRegionDefs[NUMBER_OF_SPACE_REGIONS];
    static HyperspaceBeaconDefinition hyperspaceBeaconDefs[NUMBER_OF_SPACE_REGIONS];
    static TravelDistanceTable travelDistance;
    static ObjId regionBeaconIds[NUMBER_OF_SPACE_REGIONS];
};

// Free forms that the rest of the program calls.
ObjectDefinition* ObjectDef(int exactType);
WeaponDefinition* WeaponDef(int weaponType);
CollisionModel* GetCollisionModel(int exactType);
SpaceRegionDefinition& SpaceRegionDef(int regionId);
inline void RegisterBaseControllerClass(int type, BaseController* proto) {
    ObjectDatabase::RegisterBaseControllerClass(type, proto);
}
inline void RegisterAIStrategy(int type, AIStrategy* proto) { ObjectDatabase::RegisterAIStrategy(type, proto); }
inline void RegisterAITask(int type, AITask* proto) { ObjectDatabase::RegisterAITask(type, proto); }
inline void RegisterUpdateObject(int type, UpdateObject* obj) { ObjectDatabase::RegisterUpdateObject(type, obj); }
inline void RegisterWeaponClass(int type, Weapon* weapon) { ObjectDatabase::RegisterWeaponClass(type, weapon); }
inline void RegisterWeaponDefinition(int type, WeaponDefinition* weaponDef) {
    ObjectDatabase::RegisterWeaponDefinition(type, weaponDef);
}
