// A critical section and its scoped lock. The section is recursive: the
// allocator and the log re-enter it from their own methods.
#pragma once
#include <mutex>

class CMclSection {
public:
    CMclSection() = default;
    virtual ~CMclSection() = default;
    CMclSection(const CMclSection&) = delete;
    CMclSection& operator=(const CMclSection&) = delete;
    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }

private:
    std::recursive_mutex m_Mutex;
};

class CMclAutoLock {
public:
    explicit CMclAutoLock(CMclSection& section) : m_Section(section) { m_Section.Enter(); }
    ~CMclAutoLock() { m_Section.Leave(); }
    CMclAutoLock(const CMclAutoLock&) = delete;
    CMclAutoLock& operator=(const CMclAutoLock&) = delete;

private:
    CMclSection& m_Section;
};
