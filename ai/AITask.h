#pragma once
// AI tasks, created by type through the object database.
//
// Stand-in: the least the object database needs (the type range, prototype
// registration and the two factories). The AI issue completes the class.
class DataBuffer;
class AITaskData;

constexpr int INVALID_AI_TASK_TYPE = -1;
constexpr int NUMBER_OF_AI_TASK_TYPES = 15;

class AITask {
public:
    // Prototype: registers itself under its type.
    explicit AITask(int type);
    AITask(const AITask&) = delete;
    AITask& operator=(const AITask&) = delete;
    virtual ~AITask() = default;
    virtual AITask* CreateFromData(const AITaskData* data) const = 0;
    virtual AITask* CreateFromBuffer(DataBuffer* buffer) const = 0;

protected:
    // The objects the prototypes create.
    AITask() = default;
};
