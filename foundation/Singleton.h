#pragma once
// Long-lived service objects. Each registers itself on construction; at exit
// the manager deletes the survivors in the reverse order of their creation.

class Singleton {
public:
    Singleton();
    virtual ~Singleton();
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};

class SingletonManager {
public:
    static constexpr int MAX = 100;

    SingletonManager();
    ~SingletonManager();
    SingletonManager(const SingletonManager&) = delete;
    SingletonManager& operator=(const SingletonManager&) = delete;

    void Register(Singleton* singleton);
    void Unregister(Singleton* singleton);

    // The program's manager, built before any other static object of the game.
    static SingletonManager& Instance();

    int Count() const { return count; }

private:
    Singleton* singletons[MAX] = {};
    int count = 0;
    bool destructing = false;
};
