#pragma once
// Two small value records every ship AI controller carries: its emotional
// state (fear against courage, caution against rage, each with a default to
// return to) and its standard operating procedure (how strongly to favour
// the primary target, at what damage to retreat, and a few switches). The
// controller builds them, copies them with itself and stores them in its
// record as fixed-size images. No decision reads them yet.
//
// The images keep the layout of the records they replace; their padding
// bytes carry nothing and are written as zeros, so a saved state holds no
// stray memory.
#include <array>
#include <cstdint>

class DataBuffer;

class AIEmotionalState {
public:
    static constexpr unsigned IMAGE_SIZE = 48;
    using Image = std::array<unsigned char, IMAGE_SIZE>;

    // A faction's defaults (-1: none, all values 0).
    explicit AIEmotionalState(int fType);
    AIEmotionalState(const AIEmotionalState& other);
    AIEmotionalState& operator=(const AIEmotionalState&) = default;
    virtual ~AIEmotionalState() = default;

    // One item per field: the flag (1 byte), then the four doubles.
    virtual void Write(DataBuffer* buffer) const;
    virtual AIEmotionalState* Clone() const { return new AIEmotionalState(*this); }

    Image ToImage() const;
    // The padding bytes of the image are ignored.
    static AIEmotionalState FromImage(const unsigned char* image);
    // Whether every value lies in [-1, 1] (a record read from a saved state
    // that is not is refused by its reader).
    bool IsInRange() const;

    bool GetFlag() const { return flag; }
    double FearAndCourage() const { return mFearAndCourage; }
    double FearAndCourageDefault() const { return mFearAndCourageDefault; }
    double CautionAndRage() const { return mCautionAndRage; }
    double CautionAndRageDefault() const { return mCautionAndRageDefault; }

private:
    AIEmotionalState() = default;
    void CheckRanges() const;

    bool flag = true;
    double mFearAndCourage = 0.0;
    double mFearAndCourageDefault = 0.0;
    double mCautionAndRage = 0.0;
    double mCautionAndRageDefault = 0.0;
};

class AIStdOppProcedure {
public:
    static constexpr unsigned IMAGE_SIZE = 24;
    using Image = std::array<unsigned char, IMAGE_SIZE>;

    AIStdOppProcedure();
    AIStdOppProcedure(const AIStdOppProcedure& proto);
    AIStdOppProcedure& operator=(const AIStdOppProcedure&) = default;
    virtual ~AIStdOppProcedure() = default;

    // One item per field: two switches (1 byte each), the two floats, the
    // procedure index (4 bytes), the other three switches.
    virtual void Write(DataBuffer* buffer) const;
    virtual AIStdOppProcedure* Clone() const { return new AIStdOppProcedure(*this); }

    Image ToImage() const;
    static AIStdOppProcedure FromImage(const unsigned char* image);
    // Whether both levels lie in [0, 1].
    bool IsInRange() const;

    float PrimaryTargetPriority() const { return mPrimaryTargetPriority; }
    float RetreatDamageLevel() const { return mRetreatDamageLevel; }
    int ProcedureIndex() const { return procedureIndex; }
    bool Switch(int i) const { return switches[i]; }

private:
    struct Unchecked {};
    explicit AIStdOppProcedure(Unchecked) {}

    bool switches[5] = {};
    float mPrimaryTargetPriority = 0.0f;
    float mRetreatDamageLevel = 0.0f;
    int32_t procedureIndex = -1;
};
