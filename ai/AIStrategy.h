#pragma once
// AI strategies, created by type through the object database.
//
// Stand-in: the least the object database needs (the type range, prototype
// registration and the two factories). The AI issue completes the class.
class DataBuffer;
class AIStrategyData;

constexpr int INVALID_AI_STRATEGY_TYPE = -1;
constexpr int NUMBER_OF_AI_STRATEGY_TYPES = 23;

class AIStrategy {
public:
    // Prototype: registers itself under its type.
    explicit AIStrategy(int type);
    AIStrategy(const AIStrategy&) = delete;
    AIStrategy& operator=(const AIStrategy&) = delete;
    virtual ~AIStrategy() = default;
    virtual AIStrategy* CreateFromData(const AIStrategyData* data) const = 0;
    virtual AIStrategy* CreateFromBuffer(DataBuffer* buffer) const = 0;

protected:
    // The objects the prototypes create.
    AIStrategy() = default;
};
