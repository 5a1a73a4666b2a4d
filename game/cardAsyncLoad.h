// The large card picture of the card list and deck edit screens, read and
// built on a worker thread of its own, since a picture takes longer than a
// frame. The screen asks for a card whenever the pointer moves to another one
// and takes the newest finished picture from its draw callback; while two
// requests are outstanding further ones are dropped, so sweeping the pointer
// over many cards does not pile up work.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class CCardTexture;

// One request, from LoadRequest through the worker to GetResult. A request
// with card index -1 clears the picture; a request for a card whose picture
// cannot be had comes back without a texture but with its index, so that the
// screen does not ask for it again every frame.
struct CARDLOADREQ {
    CCardTexture* pTexture;  // null for a clear request or a picture that failed
    void* pImage;            // the picture the texture is built from (tag "TREM")
    int32_t dwIx;            // card index, or -1
    int32_t nId;
};

// The requests posted to the worker, oldest first, and its start and quit signals.
struct CARDLOADINBOX {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<CARDLOADREQ*> requests;
    bool bStarted = false;
    bool bQuit = false;
};

struct CARDLOADSTART {
    CARDLOADINBOX* pInbox;
    std::deque<CARDLOADREQ*>* pQueue;
};

class CCardAsyncLoad {
public:
    // Starts the worker and waits until it runs.
    CCardAsyncLoad();
    // Lets the worker finish the request it is building, then frees everything.
    ~CCardAsyncLoad();
    CCardAsyncLoad(const CCardAsyncLoad&) = delete;
    CCardAsyncLoad& operator=(const CCardAsyncLoad&) = delete;

    // Main thread. A card index or -1; 1 (also for a dropped request), 0 on failure.
    int LoadRequest(int32_t ix);
    // Main thread, every frame: the current texture, null when none.
    CCardTexture* GetResult();

    // The screens compare the card under the pointer with m_iCurIx.
    CCardTexture* m_pTexture = nullptr;
    void* m_pImage = nullptr;
    int32_t m_iCurIx = -1;
    int32_t m_iCurId = 0;
    std::thread m_Thread;
    int32_t m_iNextId = 0;
    int32_t m_iTakenId = 0;
    // Finished requests, newest at the back; under the texture-list lock.
    std::deque<CARDLOADREQ*> m_Queue;
    CARDLOADINBOX m_Inbox;

private:
    void StopThread();
    // Frees every finished request not taken (under the texture-list lock).
    void ClearQueue();
};

// The worker thread's body.
void CardAsyncLoadFunc(CARDLOADSTART start);
